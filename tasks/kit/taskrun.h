#pragma once
// One run of a task from Start to its end: the run row in "assess" (through
// RunRecord), the definition's marker port (through TaskMarkers), the raised
// priority, and the trial lines kept for the hub's result memo. Knows no widget;
// the kit's form base drives it, and engine tests can drive it directly.
//
//   kit::TaskRun run;
//   if (!run.begin(checked.integer("EEG"))) return;   // nothing stored on failure
//   run.trial(line);                                  // stored at once, constant cost
//   run.finish();                                     // "edate" set
#include "data/runrecord.h"
#include "markers/taskmarkers.h"
#include "tasks/kit/resumestate.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>

namespace vesk::db {
class Database;
class Dataset;
} // namespace vesk::db

namespace vesk::kit {

class TaskRun {
  public:
    // assess: the "assess" dataset to store in; nullptr takes the study's.
    explicit TaskRun(db::Dataset *assess = nullptr);
    ~TaskRun();
    TaskRun(const TaskRun &) = delete;
    TaskRun &operator=(const TaskRun &) = delete;

    // Inserts the run row, opens the marker port of `eeg` and raises the priority.
    // False (nothing else done) when the row cannot be stored.
    bool begin(int eeg, const db::RunContext &context = db::RunContext::current());
    // One trial line: stored at once, or, once the task has declared its state at
    // a checkpoint, with the state at the next checkpoint (one transaction).
    bool trial(const QString &line);

    // Continuing after a crash. The definition the run plays (by the check at Start).
    void setDefinition(const QString &name, const QByteArray &fingerprint);
    // The participant's unfinished run of that definition in this session, if any
    // has a resume record (context: the participant and session of the run to begin).
    std::optional<db::UnfinishedRun>
    unfinished(const db::RunContext &context = db::RunContext::current()) const;
    // Whether an unfinished run's record can be continued by this definition
    // (empty) or why not.
    QString whyNotContinued(const db::UnfinishedRun &run) const;
    // Continues it instead of beginning a new row: its lines stay, a line marks the
    // continuation, and the task's first checkpoint restores the saved state.
    bool resume(const db::UnfinishedRun &run, int eeg,
                const db::RunContext &context = db::RunContext::current());
    // Gives an unfinished run up: its trials stay, it is not offered again.
    void giveUp(const db::UnfinishedRun &run);
    // Between trials (see TaskPresenter::checkpoint). True when the state was restored.
    bool checkpoint(Resumable &task);
    // Once: why a continued run's saved state did not read back (it then goes on
    // from its first trial); empty when it did.
    QString takeResumeProblem() { return std::exchange(resumeProblem_, QString()); }
    bool resumed() const { return resumedFrom_ != 0; }
    // A continued run whose first checkpoint has not yet restored its state.
    bool restorePending() const { return !restore_.isEmpty(); }
    // Another column of the run row.
    bool setField(const QString &column, const QVariant &value);
    // The run reached its end: "edate" set.
    bool finish();
    // The run was left before its end: its trials are kept, "edate" stays empty.
    void abandon();

    void marker(int code) const { markers_.send(code); }
    void marker(const QString &code) const { markers_.send(code); }
    const markers::TaskMarkers &markers() const { return markers_; }

    bool running() const { return record_ && record_->running(); }
    bool begun() const { return static_cast<bool>(record_); }
    int trials() const { return record_ ? record_->trialCount() : 0; }
    qint64 rowId() const { return record_ ? record_->rowId() : 0; }
    const db::RunContext &context() const { return context_; }
    // Every trial line of this run, in order, for the hub's result memo (a continued
    // run: those stored before it stopped, the marker, then the new ones).
    const QStringList &lines() const { return lines_; }
    db::RunRecord *record() { return record_.get(); }

  private:
    bool startRecord(int eeg, const db::RunContext &context, qint64 resumeRow, const QString &marker,
                     int keep = -1);
    db::Database *database() const;
    bool storePending(const QByteArray &state);
    db::Dataset *assess_;
    std::unique_ptr<db::RunRecord> record_;
    QString definition_;
    QByteArray fingerprint_;
    QStringList pending_;    // lines waiting for the state of the next checkpoint
    bool deferring_ = false; // the task keeps a state: lines wait for it
    bool declared_ = false;  // the task said at a checkpoint whether it can resume
    QByteArray restore_;     // the state a continued run restores at its first checkpoint
    qint64 resumedFrom_ = 0;
    QString resumeProblem_;
    markers::TaskMarkers markers_;
    db::RunContext context_;
    QStringList lines_;
};

} // namespace vesk::kit
