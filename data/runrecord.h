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

namespace vesk::db {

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

    // Continues an unfinished run row (trials played before, empty "edate").
    bool resume(qint64 rowId, int trialsPlayed);

  private:
    bool onRow(); // the dataset's current row is this run's row
    bool onRowAnyState();
    Dataset *assess_;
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
// The last resume state written for a run, and its number of trials; empty when none.
struct ResumePoint {
    qint64 run = 0;
    int trials = 0;
    QByteArray state;
};
ResumePoint lastResumeState(Database &db, qint64 run);

} // namespace vesk::db
