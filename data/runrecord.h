#pragma once
// The one way a task stores a run: a row of "assess" stamped with the signed-in
// participant, the session and the program version, whose "faces" memo gets one
// line per trial. The row is stored when the run begins; each trial line is then
// one durable insert into a journal beside "assess" (constant cost however long
// the run), folded into "faces" when the run ends or is left, and, after a crash
// or power cut, when the study is next opened or exported. A crash loses at most
// the trial in progress; "edate" is set when the run ends.
//
//   vesk::db::RunRecord run;            // DBform's "assess" dataset and DBMemo1
//   if (!run.begin()) return;
//   for (...) run.addTrial(line);       // "12,1,345,..." without a line break
//   run.setField("meanrt", 512.5);      // optional extra columns of the row
//   run.finish();
#include "data/dataset.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

namespace vesk::db {

// Called by name at each point where a run's stored state changes ("trial-line",
// "run-lines-stored", "journal-folding", "journal-folded", "run-ended"); none by
// default. The kill-and-continue tests end the process there, to show that a run
// continued from any of them neither holds a line twice nor misses one.
using StoreBoundaryHook = void (*)(const char *boundary);
inline StoreBoundaryHook storeBoundaryHook = nullptr;
inline void passStoreBoundary(const char *boundary) {
    if (storeBoundaryHook) storeBoundaryHook(boundary);
}

struct RunContext {
    QVariant sid;    // participant number (null when the sign-in holds no number)
    QString sida;    // three site letters
    int session = 0; // the hub's current session number
    QVariant veskver;
    // Read from the sign-in form's hidden fields and the hub.
    static RunContext current();
};

class RunRecord {
  public:
    // assess: a dataset on table "assess"; nullptr takes DBform's.
    explicit RunRecord(Dataset *assess = nullptr);
    ~RunRecord();
    RunRecord(const RunRecord &) = delete;
    RunRecord &operator=(const RunRecord &) = delete;

    // Inserts and stores the run's row; false (after a message) when the table
    // cannot be used.
    bool begin(const RunContext &context = RunContext::current());
    // Appends one trial line (line breaks inside it become spaces) and stores it,
    // with the task's resume state when it gives one, in one transaction.
    bool addTrial(const QString &line, const QByteArray &resumeState = {});
    // The same for the lines of one trial (or of several since the last state).
    bool addTrials(const QStringList &lines, const QByteArray &resumeState = {});
    // The definition the run plays: the name its resume record is found by.
    void setDefinitionName(const QString &name) { definition_ = name; }
    // The task cannot continue this run after a crash: the record says why.
    bool markNotResumable(const QString &reason);
    // Sets another column of the run's row and stores it.
    bool setField(const QString &column, const QVariant &value);
    // Sets "edate" to now, stores the row and closes the table if begin opened it.
    bool finish();
    // The run is left before its end: its trial lines go into "faces", "edate"
    // stays empty.
    bool abandon();
    // The run's "faces" as it will be stored (journal included).
    QString faces();

    bool running() const { return alive_ && rowId_ != 0 && !finished_; }
    qint64 rowId() const { return rowId_; }
    int trialCount() const { return trials_; }

    // Continues an unfinished run row (empty "edate"): its lines stay, new ones are
    // numbered on, and `marker` (when given) is stored first as the line that says
    // where and when the run was continued. `keep` (when not negative): the lines
    // the continued state covers; lines stored after that state (a trial whose
    // state was not stored, e.g. when the run was cut inside its end) are dropped,
    // because the task plays that trial again. False when the row is gone or finished.
    bool resume(qint64 rowId, const QString &marker = {}, int keep = -1);

  private:
    bool onRow(); // the dataset's current row is this run's row
    bool onRowAnyState();
    bool storeResume(Database &db, const QByteArray &state, const QString &reason);
    Dataset *assess_;
    QString definition_;
    QString notResumable_;    // why the task cannot continue the run, once it said so
    QPointer<Dataset> alive_; // a run outliving its study (a closed test study) does nothing
    qint64 rowId_ = 0;
    int trials_ = 0;
    bool openedTable_ = false;
    bool finished_ = false;
};

class Database;
// The journal of trial lines not yet in "faces".
inline constexpr const char *kTrialJournal = "runtrials";
// Moves every journalled line into its run's "faces" (all runs, or one), in
// trial order, in one transaction. Safe to call at any time.
bool foldTrialJournal(Database &db, qint64 run = 0);
// A run a task can continue after a crash has one resume record: the state the
// task saved with its last trial lines (same transaction), or why it cannot be
// continued. The record goes when the run ends or is given up; the journal's own
// "state" column stays empty (folding the journal must not lose the record).
inline constexpr const char *kResumeTable = "runresume";
struct UnfinishedRun {
    qint64 run = 0;
    int trials = 0;   // trial lines stored with the state
    QByteArray state; // empty: the run cannot be continued
    QString reason;   // why not
};
// The participant's last run of `definition` in the context's session that was
// left with trials and an empty "edate" and has a resume record.
std::optional<UnfinishedRun> findUnfinishedRun(Database &db, const RunContext &context,
                                               const QString &definition);
// Forgets a run's resume record (it is not offered again); its trials stay.
bool dropResumeRecord(Database &db, qint64 run);

} // namespace vesk::db
