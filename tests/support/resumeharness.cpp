/*
 * Implements both sides of the kill-and-resume tests. The parent (ResumeAfterKillTest) copies a
 * template study into a fresh home. It then runs this same test program as a child, filtered to
 * ResumeChild.Run, passing the task, home and kill point in environment variables, and reads back
 * the report.txt the child writes. The child (runResumeChild) plays one run through a ResumeDriver
 * on a virtual clock with a pinned seed. Meanwhile a KillSwitch counts waits and store-boundary
 * passes and sends SIGKILL to its own process at the chosen one. Later children continue the
 * unfinished run, and the parent compares rows, summary and lines with the uninterrupted run.
 */
#include "support/resumeharness.h"

#include "app/rng.h"
#include "app/settings.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/study.h"
#include "support/testhome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <random>
#include <unistd.h>

namespace vesk::test {
namespace {

// These names carry the task, study folder and kill points from runChild to the child; an empty
// task means the program was not started as a child.
constexpr const char *kChildTask = "VESK_RESUME_CHILD";
constexpr const char *kChildHome = "VESK_RESUME_HOME";
constexpr const char *kChildKillAt = "VESK_RESUME_KILL_AT";
constexpr const char *kChildKillBoundary = "VESK_RESUME_KILL_BOUNDARY";
constexpr const char *kChildKillBoundaryAt = "VESK_RESUME_KILL_BOUNDARY_AT";

// The store-boundary hook captures nothing and reaches the current switch through this pointer.
KillSwitch *g_activeSwitch = nullptr;

// A study made once and copied into each child's home.
QString templateStudy() {
    // The statics make the study once per process, on the first call. Later calls return the same
    // folder, or an empty string every time if creation failed.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vesk-resume-XXXXXX"));
    static const bool made = [] {
        QString error;
        return db::createStudy(dir.path(), &error);
    }();
    return made ? dir.path() : QString();
}

} // namespace

db::RunContext resumeParticipant(int session, int sid, const QString &sida) {
    db::RunContext c;
    c.sid = sid;
    c.sida = sida;
    c.session = session;
    c.veskver = 15.56;
    return c;
}

// A process that is not a child gets an empty boundary and boundaryAt 0, which passed() never
// matches because pass counts start at 1.
KillSwitch::KillSwitch()
    : boundary(qEnvironmentVariable(kChildKillBoundary)),
      boundaryAt(qEnvironmentVariableIntValue(kChildKillBoundaryAt)) {
    // The newest switch takes over the hook; building a second one replaces the first one's
    // registration.
    g_activeSwitch = this;
    db::storeBoundaryHook = [](const char *name) {
        if (g_activeSwitch) g_activeSwitch->passed(name);
    };
}

KillSwitch::~KillSwitch() {
    // Only the switch that still owns the hook clears it, so destroying an older switch leaves a
    // newer one's hook in place.
    if (g_activeSwitch != this) return;
    g_activeSwitch = nullptr;
    db::storeBoundaryHook = nullptr;
}

void KillSwitch::tick() {
    // Waits are counted from 1. With at = 0 the count never matches, so nothing is killed; with at
    // = 7 the seventh wait kills the process before its sleep.
    if (++waits == at) ::kill(::getpid(), SIGKILL);
}

void KillSwitch::passed(const char *name) {
    const QString n = QString::fromLatin1(name);
    // Every boundary is counted, but the kill needs both the name and the pass number to match.
    if (++passes[n] == boundaryAt && n == boundary) ::kill(::getpid(), SIGKILL);
}

QString KillSwitch::boundaryCounts() const {
    QStringList out;
    // All kStoreBoundaries are listed in fixed order, with 0 for one never passed, so report()
    // always finds the same fields, e.g. "trial-line=12/3".
    for (const QString &b : kStoreBoundaries)
        out << QStringLiteral("%1=%2/%3").arg(b).arg(passes.value(b)).arg(passesAtFirstStored.value(b));
    return out.join(QLatin1Char(';'));
}

// Trial 3 gives 250 + 159 = 409 ms; for non-negative trials the value stays in 250..749.
double resumeRt(int trial) {
    return 250 + (trial * 53) % 500;
}

int resumeChoice(int trial) {
    // Trial 4 gives 2, trial 3 gives 1 and trial 6 gives 0.
    return trial % 5 == 4 ? 2 : trial % 2;
}

QString patternLines(const QString &pattern, int count) {
    QStringList out;
    // Each arg() fills the lowest remaining placeholder, so i = 4 gives 4, 1, 3. Lines are joined
    // with CRLF and the last one has no terminator.
    for (int i = 0; i < count; ++i)
        out << pattern.arg(i).arg(i % 2 + 1).arg(i % 3 + 2);
    return out.join(QStringLiteral("\r\n"));
}

std::optional<ResumeChildArgs> resumeChildArgs() {
    const QString task = qEnvironmentVariable(kChildTask);
    // Without the task variable this is an ordinary run of the test program, not a child.
    if (task.isEmpty()) return std::nullopt;
    return ResumeChildArgs{task, qEnvironmentVariable(kChildHome),
                           qEnvironmentVariableIntValue(kChildKillAt)};
}

StudyConnection::StudyConnection(const QString &folder) {
    // A failed connect() is not reported here; callers check connected().
    database.setFileName(QDir(folder).filePath(QLatin1String(db::kMainFile)));
    database.setPassword(db::databasePassword());
    database.connect();
    assess.setDatabase(&database);
    assess.setTableName(QStringLiteral("assess"));
}

void writeResumeReport(const QString &home, const KillSwitch &kill, const QString &summary,
                       const QString &faces) {
    // Nothing the report does (folding the journal for the lines) kills the process.
    const QString boundaries = kill.boundaryCounts();
    // The counts are copied first; clearing the hook then keeps this report's own database work
    // out of them.
    db::storeBoundaryHook = nullptr;
    StudyConnection study(home);
    ASSERT_TRUE(study.connected());
    // sum(coalesce(edate,'') = '') counts rows whose edate is null or empty, that is, runs not
    // ended.
    db::Statement rows(study.database,
                       QStringLiteral("SELECT count(*), sum(coalesce(edate, '') = '') FROM assess"));
    ASSERT_TRUE(rows.next());
    QFile out(QDir(home).filePath(QStringLiteral("report.txt")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // report() splits this text on '\n' and reads the second line by space positions (waits at 1,
    // first at 3, boundaries at 5). A summary containing a newline or a boundary list containing
    // spaces would shift those fields.
    out.write(QStringLiteral("rows %1 unfinished %2\nwaits %3 first %4 boundaries %5\nsummary %6\n")
                  .arg(rows.value(0).toInt())
                  .arg(rows.value(1).toInt())
                  .arg(kill.waits)
                  .arg(kill.firstStored)
                  .arg(boundaries, summary)
                  .toUtf8());
    out.write(faces.toUtf8());
}

namespace {
bool runEnded(StudyConnection &study) {
    db::Statement q(study.database,
                    QStringLiteral("SELECT count(*) FROM assess WHERE coalesce(edate, '') <> ''"));
    // True when any assess row has an end date.
    return q.next() && q.value(0).toInt() > 0;
}

QString endedFaces(StudyConnection &study) {
    // The journal is folded before reading, so the newest row's faces include the lines still held
    // in it.
    db::foldTrialJournal(study.database);
    db::Statement q(study.database, QStringLiteral("SELECT faces FROM assess ORDER BY rowid DESC LIMIT 1"));
    return q.next() ? q.value(0).toString() : QString();
}
} // namespace

void runResumeChild(const ResumeDriverFactory &makeDriver) {
    const std::optional<ResumeChildArgs> args = resumeChildArgs();
    // In an ordinary test run ResumeChild.Run is skipped; only a child started by runChild plays.
    if (!args) GTEST_SKIP() << "started by ResumeAfterKill as a child process";
    setHomeDir(args->home);
    // Home, seed and virtual clock are fixed before the study and driver are made, so every child
    // draws and times the same way as the uninterrupted run.
    pinSeed(kResumeSeed);
    ScopedVirtualClock clock;
    StudyConnection study(args->home);
    ASSERT_TRUE(study.connected());

    KillSwitch kill;
    // at = 0 never kills; the parent passes 0 for the whole run and for the final continuation.
    kill.at = args->killAt;
    kit::TaskRun run(&study.assess);
    ResumeTools tools{*clock, run, kill};
    std::unique_ptr<ResumeDriver> driver = makeDriver(args->task, tools);
    ASSERT_TRUE(driver) << "no driver for " << args->task.toStdString();
    const kit::Checked checked =
        kit::check(kit::TaskDefinition(driver->name(), driver->columns()), driver->spec());
    ASSERT_TRUE(checked.ok()) << checked.message.toStdString();
    // The definition is set before looking for an unfinished run, as leaveRunAfter also does.
    run.setDefinition(checked.name(), kit::definitionFingerprint(checked));
    const auto left = run.unfinished(resumeParticipant());
    // There are three cases. An unfinished run is resumed. An ended run with none unfinished means
    // the previous child died after the end, so only the report is written. With neither, a fresh
    // run begins.
    if (!left && runEnded(study)) {
        // Killed after the run ended: nothing to play again.
        writeResumeReport(args->home, kill, QStringLiteral("(ended before)"), endedFaces(study));
        return;
    }
    if (left)
        ASSERT_TRUE(run.resume(*left, 0, resumeParticipant()));
    else
        ASSERT_TRUE(run.begin(0, resumeParticipant()));
    driver->start(checked);
    // At most 1000 responses, so a driver that never finishes fails the next assertion instead of
    // looping.
    for (int guard = 0; !driver->done() && guard < 1000; ++guard)
        driver->respond(*clock);
    ASSERT_TRUE(driver->done());
    ASSERT_TRUE(run.finish());
    // The faces come from the run's record rather than from reading the database.
    writeResumeReport(args->home, kill, driver->summary(), run.record()->faces());
}

// Plays a run in this process with a switch that never kills, stops after `answers` responses or
// at the end, and abandons the run. It then asks a second TaskRun with the same definition what it
// finds.
LeftRun leaveRunAfter(const std::function<std::unique_ptr<ResumeDriver>(ResumeTools &)> &makeDriver,
                      int answers) {
    TempHome home;
    QString error;
    EXPECT_TRUE(db::createStudy(home.path(), &error)) << error.toStdString();
    StudyConnection study(home.path());
    EXPECT_TRUE(study.connected());
    ScopedVirtualClock clock;
    KillSwitch never;
    kit::TaskRun run(&study.assess);
    ResumeTools tools{*clock, run, never};
    const std::unique_ptr<ResumeDriver> driver = makeDriver(tools);
    const kit::Checked checked =
        kit::check(kit::TaskDefinition(driver->name(), driver->columns()), driver->spec());
    EXPECT_TRUE(checked.ok()) << checked.message.toStdString();
    run.setDefinition(checked.name(), kit::definitionFingerprint(checked));
    EXPECT_TRUE(run.begin(0, resumeParticipant()));
    driver->start(checked);
    for (int k = 0; k < answers && !driver->done(); ++k)
        driver->respond(*clock);
    // abandon() leaves the run unfinished in the study, and the second TaskRun plays the part of
    // the next start.
    run.abandon();

    kit::TaskRun again(&study.assess);
    again.setDefinition(checked.name(), kit::definitionFingerprint(checked));
    const auto left = again.unfinished(resumeParticipant());
    // When no unfinished run is found, trials stays -1 and why stays empty.
    return left ? LeftRun{left->trials, again.whyNotContinued(*left)} : LeftRun{};
}

bool ResumeAfterKillTest::runChild(const QString &home, int killAt) {
    // A kill at a wait only, with no boundary, so the child dies at wait killAt, or never when it
    // is 0.
    return runChild(home, Kill{killAt, {}, 0});
}

bool ResumeAfterKillTest::runChild(const QString &home, const Kill &kill) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Each value goes under a kChild* name that resumeChildArgs and KillSwitch read back in the
    // child.
    env.insert(kChildTask, QString::fromLatin1(GetParam()));
    env.insert(kChildHome, home);
    env.insert(kChildKillAt, QString::number(kill.at));
    env.insert(kChildKillBoundary, kill.boundary);
    env.insert(kChildKillBoundaryAt, QString::number(kill.boundaryAt));
    // Children use Qt's offscreen platform, so they need no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    // Output and errors are merged, so output_ holds both for failure messages.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The child is this same test binary, filtered so that only ResumeChild.Run runs in it.
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ResumeChild.Run")});
    // Waits up to 120 s. A timeout fails the expectation, but the exit status is still read
    // afterwards.
    EXPECT_TRUE(p.waitForFinished(120000));
    output_ = QString::fromUtf8(p.readAll());
    // A child ended by SIGKILL is a crash exit. false means the child died; true means it exited,
    // and then its exit code must be 0.
    if (p.exitStatus() == QProcess::CrashExit) return false;
    EXPECT_EQ(p.exitCode(), 0) << output_.toStdString();
    return true;
}

QString ResumeAfterKillTest::freshHome() {
    // Each folder is kept in homes_, so it lives, and is removed, with the test object.
    homes_.push_back(
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vesk-child-XXXXXX")));
    const QString home = homes_.back()->path();
    // Every home starts as a copy of the plain files of the same template study.
    for (const QString &f : QDir(templateStudy()).entryList(QDir::Files))
        QFile::copy(QDir(templateStudy()).filePath(f), QDir(home).filePath(f));
    return home;
}

ResumeAfterKillTest::Report ResumeAfterKillTest::report(const QString &home) {
    QFile f(QDir(home).filePath(QStringLiteral("report.txt")));
    Report r;
    if (!f.open(QIODevice::ReadOnly)) return r;
    // Only the faces contain CRLF. The first CRLF part, split on '\n', gives the three head lines
    // and then the first face line. E.g. "waits 40 first 6 boundaries ..." gives waits 40 and
    // firstStored 6.
    const QStringList all = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    QStringList first = all.value(0).split('\n');
    r.head = first.mid(0, 3);
    const QStringList w = r.head.value(1).split(' ');
    r.waits = w.value(1).toInt();
    r.firstStored = w.value(3).toInt();
    for (const QString &b : w.value(5).split(';', Qt::SkipEmptyParts)) {
        const QStringList counts = b.section('=', 1).split('/');
        // Each "name=a/b" becomes boundaries[name] = (a, b).
        r.boundaries[b.section('=', 0, 0)] = {counts.value(0).toInt(), counts.value(1).toInt()};
    }
    r.head.removeAt(1);
    r.faces = QStringList{first.value(3)} + all.mid(1);
    // Empty entries, such as from an empty faces text, are dropped.
    r.faces.removeAll(QString());
    // Trial lines stamp the wall clock's date and time: not part of the comparison.
    static const QRegularExpression when(QStringLiteral("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d"));
    for (QString &l : r.faces)
        l.replace(when, QStringLiteral("<when>"));
    return r;
}

void ResumeAfterKillTest::expectSameAsUninterrupted() {
    ASSERT_FALSE(templateStudy().isEmpty());
    // The uninterrupted run sets the reference: one ended row, more than five lines, and a first
    // stored trial before the last wait.
    const QString whole = freshHome();
    ASSERT_TRUE(runChild(whole, 0)) << output_.toStdString();
    const Report expected = report(whole);
    ASSERT_GT(expected.faces.size(), 5);
    ASSERT_EQ(expected.head.value(0).toStdString(), "rows 1 unfinished 0");
    ASSERT_GT(expected.waits, expected.firstStored);
    ASSERT_GT(expected.firstStored, 0);

    // The kill points differ on every run of the test; the SCOPED_TRACE records the chosen one for
    // a failure.
    std::random_device entropy;
    std::mt19937 pick(entropy());
    for (int round = 0; round < 3; ++round) {
        // Any wait after the first stored trial, up to the last one.
        const int killAt =
            expected.firstStored + 1 +
            std::uniform_int_distribution<int>(0, expected.waits - expected.firstStored - 1)(pick);
        SCOPED_TRACE(QStringLiteral("%1 killed at wait %2 of %3")
                         .arg(GetParam())
                         .arg(killAt)
                         .arg(expected.waits)
                         .toStdString());
        const QString home = freshHome();
        // runChild returns false here when the child died by its own SIGKILL.
        EXPECT_FALSE(runChild(home, killAt)) << "not killed: " << output_.toStdString();
        // The last round loses power a second time in the continued run (when it lasts that long).
        if (round == 2) {
            // The result of this second kill is not checked. The continued run may end before that
            // wait, and then the final child only reports the ended run.
            const int again = std::uniform_int_distribution<int>(1, expected.waits - killAt + 1)(pick);
            SCOPED_TRACE(QStringLiteral("then at wait %1 of the continued run").arg(again).toStdString());
            runChild(home, again);
        }
        ASSERT_TRUE(runChild(home, 0)) << output_.toStdString();
        // Round 2 may have gone on once or twice, so up to two markers are accepted.
        expectSameLines(expected, report(home), 1, round == 2 ? 2 : 1);
        EXPECT_EQ(report(home).head.value(1).toStdString(),
                  expected.head.value(1).toStdString()); // the same summary
    }
}

void ResumeAfterKillTest::expectSameLines(const Report &expected, const Report &r, int minMarkers,
                                          int maxMarkers) {
    EXPECT_EQ(r.head.value(0).toStdString(), "rows 1 unfinished 0"); // one run, ended, no second row
    // The same lines, with a line that marks each place where the run went on.
    QStringList faces;
    int markers = 0;
    for (const QString &l : r.faces) {
        // Lines starting "resumed," are markers; every other line must match the uninterrupted
        // run's lines in order.
        if (!l.startsWith("resumed,")) {
            faces << l;
            continue;
        }
        const QStringList m = l.split(',');
        // Field 4 holds the wall-clock stamp that report() has already replaced.
        EXPECT_EQ(m.value(4).toStdString(), "<when>");
        const int before = faces.size() + markers; // lines stored before this one
        // The trials stored with the state it went on from: all of them after the
        // first kill; after a second kill before a new trial was stored, the same.
        if (markers == 0)
            EXPECT_EQ(m.value(6).toInt(), before);
        else
            EXPECT_LE(m.value(6).toInt(), before);
        ++markers;
    }
    EXPECT_GE(markers, minMarkers);
    EXPECT_LE(markers, maxMarkers);
    EXPECT_EQ(faces.join('\n').toStdString(), expected.faces.join('\n').toStdString());
}

// The study is read directly, and head gets only the rows line, so no summary is compared from it.
ResumeAfterKillTest::Report ResumeAfterKillTest::storedReport(const QString &home) {
    Report r;
    StudyConnection study(home);
    if (!study.connected()) return r;
    db::foldTrialJournal(study.database);
    db::Statement rows(study.database,
                       QStringLiteral("SELECT count(*), sum(coalesce(edate, '') = '') FROM assess"));
    if (rows.next())
        r.head
            << QStringLiteral("rows %1 unfinished %2").arg(rows.value(0).toInt()).arg(rows.value(1).toInt());
    db::Statement q(study.database, QStringLiteral("SELECT faces FROM assess ORDER BY rowid DESC LIMIT 1"));
    if (q.next()) r.faces = q.value(0).toString().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    static const QRegularExpression when(QStringLiteral("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d"));
    for (QString &l : r.faces)
        l.replace(when, QStringLiteral("<when>"));
    return r;
}

void ResumeAfterKillTest::expectSameAfterKillsAtStoreBoundaries(bool summaryInsideTheEnd) {
    ASSERT_FALSE(templateStudy().isEmpty());
    const QString whole = freshHome();
    ASSERT_TRUE(runChild(whole, 0)) << output_.toStdString();
    const Report expected = report(whole);
    ASSERT_EQ(expected.head.value(0).toStdString(), "rows 1 unfinished 0");
    std::random_device entropy;
    std::mt19937 pick(entropy());
    for (const QString &boundary : kStoreBoundaries) {
        // The pair holds the boundary's passes in the whole run and its passes when the first
        // trial was stored.
        const auto [passes, beforeState] = expected.boundaries.value(boundary);
        // Every boundary is passed after the run's first saved state, else the kill would prove nothing.
        ASSERT_GT(passes, beforeState) << boundary.toStdString() << " is never passed once the run can go on";
        // With 3 passes before the first stored trial and 10 in all, the kill lands on pass 4..10.
        const int at = std::uniform_int_distribution<int>(beforeState + 1, passes)(pick);
        SCOPED_TRACE(QStringLiteral("%1 killed at pass %2 of %3 of %4")
                         .arg(GetParam(), boundary)
                         .arg(at)
                         .arg(passes)
                         .toStdString());
        const QString home = freshHome();
        EXPECT_FALSE(runChild(home, Kill{0, boundary, at})) << "not killed: " << output_.toStdString();
        // A kill after run-ended leaves an ended row, so the stored lines must match with no
        // markers, and no further child is started.
        if (boundary == QLatin1String("run-ended")) {
            // The run had ended: the next start finds nothing to continue.
            expectSameLines(expected, storedReport(home), 0, 0);
            continue;
        }
        // After a kill between trials the continued run dies again while it folds
        // the journal it found (inside that transaction: the marker is not stored yet).
        const bool ranToEnd = boundary == QLatin1String("trial-line") &&
                              runChild(home, Kill{0, QStringLiteral("journal-folding"), 1});
        // ranToEnd is true only when that second child was not killed and finished the run itself;
        // otherwise one more child continues to the end.
        if (!ranToEnd) {
            ASSERT_TRUE(runChild(home, 0)) << output_.toStdString();
        }
        const Report r = report(home);
        expectSameLines(expected, r, 1, 1);
        // The summary is compared only after a trial-line kill, or when the task's summary
        // survives a kill inside its end.
        if (boundary != QLatin1String("trial-line") && !summaryInsideTheEnd) continue;
        EXPECT_EQ(r.head.value(1).toStdString(), expected.head.value(1).toStdString()); // the same summary
    }
}

} // namespace vesk::test
