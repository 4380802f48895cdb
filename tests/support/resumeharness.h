#pragma once
// Real processes killed at a random point and continued: a test program runs one
// task's whole run in a child process (the same program, filtered to its
// ResumeChild.Run test), kills a second child with SIGKILL at a random wait after
// the first stored trial, starts it again so that it continues the run, and
// compares lines and summary with the uninterrupted run (same seed, same scripted
// answers, virtual time).
//
// A test program declares its tasks' drivers and the two tests:
//
//   std::unique_ptr<test::ResumeDriver> makeDriver(const QString &task, test::ResumeTools &t) {
//       if (task == "stopsignal") return std::make_unique<StopDriver>(t);
//       return nullptr;
//   }
//   VESK_RESUME_AFTER_KILL_TESTS(makeDriver, "stopsignal", "oddball");
#include "app/clock.h"
#include "app/kelpounit.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/runrecord.h"
#include "support/tracerecorder.h"
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskdefinition.h"
#include "tasks/kit/taskrun.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vesk::test {

// The main database of a study folder, connected, and its "assess" table (not opened).
struct StudyConnection {
    explicit StudyConnection(const QString &folder);
    bool connected() const { return database.isConnected(); }
    db::Database database;
    db::Dataset assess;
};

// The participant and session every run of these tests belongs to.
db::RunContext resumeParticipant(int session = 2, int sid = 12345678,
                                 const QString &sida = QStringLiteral("ABC"));

// Every wait of the run counts; at the chosen one the process kills itself with
// SIGKILL: no destructor, no flush, as a power cut. It also counts each pass of the
// run record's store boundaries (db::passStoreBoundary) and, when the child was
// started to die at one ("name", n-th pass), kills the process there.
struct KillSwitch {
    KillSwitch();
    ~KillSwitch();
    KillSwitch(const KillSwitch &) = delete;
    KillSwitch &operator=(const KillSwitch &) = delete;
    int at = 0;
    int waits = 0;
    int firstStored = 0; // the wait count when the first trial was stored
    QString boundary;    // the boundary to die at ("": none)
    int boundaryAt = 0;  // at its n-th pass
    QHash<QString, int> passes, passesAtFirstStored;
    void tick();
    void passed(const char *boundary);
    // After a checkpoint: notes the first wait at which a trial was stored.
    void noteStored(const kit::TaskRun &run) {
        if (!firstStored && run.trials() > 0) {
            firstStored = waits;
            passesAtFirstStored = passes;
        }
    }
    // "name=passes/passes-when-first-stored;..." for the report.
    QString boundaryCounts() const;
};

// What a driver is given: the child's clock, run and kill switch.
struct ResumeTools {
    VirtualClock &clock;
    kit::TaskRun &run;
    KillSwitch &kill;
};

// A kit presenter that stores through the run and counts waits on the kill switch.
template <class P> class RunPresenter : public TraceRecorder<P> {
  public:
    explicit RunPresenter(ResumeTools &t) : run_(t.run), kill_(t.kill) {}
    void wait(int ms) override {
        kill_.tick();
        zutimems(ms);
    }
    void trialLine(const QString &line) override { run_.trial(line); }
    bool checkpoint(kit::Resumable &task) override {
        const bool restored = run_.checkpoint(task);
        kill_.noteStored(run_);
        return restored;
    }
    void finished() override { ++this->finishedCount; }

  protected:
    kit::TaskRun &run_;
    KillSwitch &kill_;
};

// The scripted participant: a reaction time and a choice by trial number alone,
// so a continued run is answered as the uninterrupted one was.
double resumeRt(int trial);
int resumeChoice(int trial); // 0 or 1 mostly alternating, every fifth 2

// `count` trial lines from a pattern with %1 the trial number, %2 = 1..2, %3 = 2..4.
QString patternLines(const QString &pattern, int count);

// One task's run as the child plays it.
struct ResumeDriver {
    virtual ~ResumeDriver() = default;
    virtual QString name() const = 0;                    // the definition's name
    virtual QHash<QString, QString> columns() const = 0; // its columns
    virtual kit::TaskSpec spec() const = 0;              // the task's check
    virtual void start(const kit::Checked &definition) = 0;
    virtual bool done() const = 0;
    virtual void respond(VirtualClock &clock) = 0; // answers the trial on screen
    virtual QString summary() const = 0;           // what the run ends with
};

using ResumeDriverFactory =
    std::function<std::unique_ptr<ResumeDriver>(const QString &task, ResumeTools &tools)>;

// What a child process was started with; nothing when the program was not
// started as a child.
struct ResumeChildArgs {
    QString task;
    QString home; // the study's folder, kept across the children of one round
    int killAt = 0;
};
std::optional<ResumeChildArgs> resumeChildArgs();
// The seed every child pins before its run.
inline constexpr uint32_t kResumeSeed = 20261213;
// What the parent compares: the rows of "assess" in the study, the kill switch's
// counts, the run's summary and its stored lines ("faces").
void writeResumeReport(const QString &home, const KillSwitch &kill, const QString &summary,
                       const QString &faces);

// The child's side: one run of the task named in its environment in the study of
// its home, continuing the unfinished one if there is one; writes what the parent
// compares. Skips when the program was not started as a child.
void runResumeChild(const ResumeDriverFactory &makeDriver);

// A run of a driver in a fresh study, left after `answers` answers, as the next
// start finds it: its stored trials (-1: not found) and why it cannot be continued
// (empty: it can).
struct LeftRun {
    int trials = -1;
    QString why;
};
LeftRun leaveRunAfter(const std::function<std::unique_ptr<ResumeDriver>(ResumeTools &)> &makeDriver,
                      int answers);

// Names each instance after its task.
inline std::string resumeTaskName(const ::testing::TestParamInfo<const char *> &info) {
    return info.param;
}

// The parent's side, parameterised by the task's name.
class ResumeAfterKillTest : public ::testing::TestWithParam<const char *> {
  protected:
    // An uninterrupted run, then three runs killed at random (the last twice) and
    // continued: one row, the same summary, the same lines besides the markers.
    void expectSameAsUninterrupted();
    // The same for kills at each store boundary of the run (kStoreBoundaries):
    // between a trial line and its checkpoint (then once more during the continued
    // run's fold of the journal), after the last lines before the run ends, during
    // and after the fold at its end, and after "edate" is set.
    // summaryInsideTheEnd false: the summary is not compared after a kill inside the
    // run's end (a task whose summary is stored before its end; see its test).
    void expectSameAfterKillsAtStoreBoundaries(bool summaryInsideTheEnd = true);

  private:
    struct Report {
        QStringList head; // rows, summary
        QStringList faces;
        int waits = 0, firstStored = 0;
        QHash<QString, QPair<int, int>> boundaries; // passes, passes when the first trial was stored
    };
    struct Kill {
        int at = 0;       // wait
        QString boundary; // or store boundary
        int boundaryAt = 0;
    };
    bool runChild(const QString &home, int killAt);
    bool runChild(const QString &home, const Kill &kill);
    // The continued run against the uninterrupted one; markers: how many places it went on.
    void expectSameLines(const Report &expected, const Report &continued, int minMarkers, int maxMarkers);
    // Rows and lines as stored in the study of home, read here (the child died before its report).
    static Report storedReport(const QString &home);
    QString freshHome();
    static Report report(const QString &home);
    QString output_;
    std::vector<std::unique_ptr<QTemporaryDir>> homes_;
};

} // namespace vesk::test

inline const QStringList kStoreBoundaries = {"trial-line", "run-lines-stored", "journal-folding",
                                             "journal-folded", "run-ended"};

// The child's test and the parent's kill tests of a test program, for the tasks named.
#define VESK_RESUME_AFTER_KILL_TESTS(makeDriver, ...)                                                        \
    TEST(ResumeChild, Run) {                                                                                 \
        ::vesk::test::runResumeChild(makeDriver);                                                            \
    }                                                                                                        \
    class ResumeAfterKill : public ::vesk::test::ResumeAfterKillTest {};                                     \
    TEST_P(ResumeAfterKill, GoesOnWithTheSameLinesAndSummaryAsAnUninterruptedRun) {                          \
        expectSameAsUninterrupted();                                                                         \
    }                                                                                                        \
    TEST_P(ResumeAfterKill, KilledAtEachStoreBoundaryHoldsEveryLineOnce) {                                   \
        expectSameAfterKillsAtStoreBoundaries();                                                             \
    }                                                                                                        \
    INSTANTIATE_TEST_SUITE_P(Tasks, ResumeAfterKill, ::testing::Values(__VA_ARGS__),                         \
                             ::vesk::test::resumeTaskName)
