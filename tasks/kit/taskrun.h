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

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>

namespace vesk::db {
class Dataset;
}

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
    // One trial line, stored at once (with the task's resume state, when given).
    bool trial(const QString &line, const QByteArray &resumeState = {});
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
    // Every trial line of this run, in order, for the hub's result memo.
    const QStringList &lines() const { return lines_; }
    db::RunRecord *record() { return record_.get(); }

  private:
    db::Dataset *assess_;
    std::unique_ptr<db::RunRecord> record_;
    markers::TaskMarkers markers_;
    db::RunContext context_;
    QStringList lines_;
};

} // namespace vesk::kit
