// The whole-programme dry run as the experimenter runs it: the real program on a
// copy of the demo study, simulated participants through the demo programme, the
// report's counts checked against the exports; and faults planted in the study one
// at a time, each found at the participant, session and button where it shows.
#include "app/settings.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/study.h"
#include "support/sshserver.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vesk;

namespace {

struct DryRunResult {
    int exitCode = -1;
    QString out, err, report;
    QStringList problems() const { return report.split(QLatin1Char('\n')).filter(QStringLiteral("PROBLEM")); }
};

// Runs the program; the dry run of a whole programme takes a while under load.
QProcess::ExitStatus runVesk(const QStringList &arguments, QProcess &p) {
    p.start(test::builtProgram(QStringLiteral("vesk")), arguments);
    EXPECT_TRUE(p.waitForFinished(280000)) << arguments.join(' ').toStdString();
    return p.exitStatus();
}

// A statement on a study's database, opened with that study's own settings.
void execOnStudy(const QString &study, const QString &sql) {
    const QString previous = homeDir();
    setHomeDir(study);
    db::Database d;
    d.setFileName(QDir(study).filePath(QLatin1String(db::kMainFile)));
    d.setPassword(db::databasePassword());
    ASSERT_TRUE(d.connect()) << d.lastError().toStdString();
    EXPECT_TRUE(d.exec(sql)) << sql.toStdString() << ": " << d.lastError().toStdString();
    setHomeDir(previous);
}

class DryRunTest : public test::HomeTest {
  protected:
    // One demo study per test program; each test works on its own copy.
    static void SetUpTestSuite() {
        demoDir_ = std::make_unique<QTemporaryDir>();
        QProcess p;
        runVesk({QStringLiteral("--create-demo"), demoDir_->filePath(QStringLiteral("demo"))}, p);
        demoExit_ = p.exitCode();
        demoError_ = QString::fromUtf8(p.readAllStandardError());
    }
    static void TearDownTestSuite() { demoDir_.reset(); }

    void SetUp() override {
        ASSERT_EQ(demoExit_, 0) << demoError_.toStdString();
        study = home.file(QStringLiteral("study"));
        ASSERT_TRUE(QDir().mkpath(study));
        const QDir from(demoDir_->filePath(QStringLiteral("demo")));
        for (const QFileInfo &f : from.entryInfoList(QDir::Files))
            ASSERT_TRUE(QFile::copy(f.absoluteFilePath(), QDir(study).filePath(f.fileName())));
    }

    DryRunResult dryRun(const QStringList &options, const QString &out) {
        QProcess p;
        runVesk(QStringList{QStringLiteral("--home"), study, QStringLiteral("--dry-run")} + options +
                    QStringList{out},
                p);
        DryRunResult r;
        r.exitCode = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        QFile f(QDir(out).filePath(QStringLiteral("report.txt")));
        if (f.open(QIODevice::ReadOnly)) r.report = QString::fromUtf8(f.readAll());
        return r;
    }
    static int number(const QString &text, const QString &pattern) {
        const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }

    QString study;
    static inline std::unique_ptr<QTemporaryDir> demoDir_;
    static inline int demoExit_ = -1;
    static inline QString demoError_;
};

TEST_F(DryRunTest, DemoProgrammeRunsEveryParticipantToTheAnalysis) {
    const QString out = home.file(QStringLiteral("dry"));
    const DryRunResult r = dryRun({"--programme", "3003", "--participants", "3", "--seed", "1"}, out);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(r.report, r.out) << "the console shows the report that is saved";
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("report.html"))));
    // Progress per participant and session on the console.
    for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(r.err.contains(QStringLiteral("programme 3003, participant %1/3, session 1").arg(k)))
            << r.err.toStdString();

    // Each participant: one sitting, the game launched by "Click when Ready", played to its end and
    // handed back to the hub through the thanks form, then an export of its own.
    const QStringList sittings =
        r.report.split(QStringLiteral("\nprogramme 3003, participant "), Qt::SkipEmptyParts).mid(1);
    ASSERT_EQ(sittings.size(), 3) << r.report.toStdString();
    int trials = 0;
    for (const QString &s : sittings) {
        SCOPED_TRACE(s.toStdString());
        EXPECT_TRUE(
            s.contains(QStringLiteral("Click when Ready -> posForm \"GENANSCA\": 1 run(s), 1 finished")));
        EXPECT_TRUE(s.contains(QStringLiteral("back via Thanks > lessons")));
        EXPECT_TRUE(
            s.contains(QRegularExpression(QStringLiteral("export: \\S+\\.cdat \\([1-9][0-9]* bytes\\)"))));
        const int lines =
            number(s, QStringLiteral("\"GENANSCA\": 1 run\\(s\\), 1 finished, (\\d+) trial lines"));
        EXPECT_GT(lines, 0);
        trials += lines;
    }
    EXPECT_EQ(number(r.report, QStringLiteral("Tasks: (\\d+),")), 3);
    EXPECT_EQ(number(r.report, QStringLiteral("trial lines: (\\d+),")), trials);
    EXPECT_EQ(number(r.report, QStringLiteral("problems: (\\d+)")), 0);
    // The counts were held against the export, which holds one file per sitting.
    EXPECT_EQ(number(r.report,
                     QStringLiteral("programme 3003: (\\d+) trial lines and \\d+ summary rows, as counted")),
              trials)
        << r.report.toStdString();
    EXPECT_TRUE(r.report.contains(QStringLiteral("exports: 3 sitting(s) with an export, 3 file(s) kept")));
    // The analysis found every trial line in the attention game's table.
    EXPECT_EQ(number(r.report, QStringLiteral("Ans_[^:]*\\.csv: (\\d+) lines")), trials)
        << r.report.toStdString();
}

// A fault of the kind a study meets, planted in the study copy before the dry run.
struct PlantedFault {
    const char *name;
    QString programme;
    std::function<void(const QString &study)> plant;
    QString where; // the start of the problem line: participant, session, button
    QString what;  // what the problem line says
    QStringList extraOptions = {};
};

void PrintTo(const PlantedFault &f, std::ostream *os) {
    *os << f.name;
}

class PlantedFaultTest : public DryRunTest, public ::testing::WithParamInterface<PlantedFault> {};

TEST_P(PlantedFaultTest, FoundWhereItShowsAndFailsTheDryRun) {
    const PlantedFault &f = GetParam();
    f.plant(study);
    if (HasFatalFailure() || IsSkipped()) return;
    const DryRunResult r = dryRun(QStringList{"--programme", f.programme, "--seed", "5"} + f.extraOptions,
                                  home.file(QStringLiteral("dry")));
    EXPECT_EQ(r.exitCode, 1) << r.report.toStdString() << r.err.toStdString();
    const QStringList problems = r.problems();
    ASSERT_FALSE(problems.isEmpty()) << r.report.toStdString() << r.err.toStdString();
    bool found = false;
    for (const QString &p : problems)
        found = found || (p.contains(f.where) && p.contains(f.what));
    EXPECT_TRUE(found) << "wanted \"" << f.where.toStdString() << "\" with \"" << f.what.toStdString()
                       << "\" among:\n"
                       << problems.join('\n').toStdString();
}

const QString kFirstSitting = QStringLiteral("programme 3003, participant 1 (90000001DRY), session 1");
const QString kReady = kFirstSitting + QStringLiteral(", Click when Ready");

INSTANTIATE_TEST_SUITE_P(
    Study, PlantedFaultTest,
    ::testing::Values(
        PlantedFault{"MissingDefinition", "3003",
                     [](const QString &s) { execOnStudy(s, "DELETE FROM EXP WHERE name = 'GENANSCA'"); },
                     kReady, "nothing opened"},
        PlantedFault{"DefinitionWithBadValue", "3003",
                     [](const QString &s) {
                         execOnStudy(s, "UPDATE EXP SET respwindow = '0' WHERE name = 'GENANSCA'");
                     },
                     kReady, "respwindow"},
        PlantedFault{"DefinitionWithBadTrialLine", "3003",
                     [](const QString &s) {
                         execOnStudy(s,
                                     "UPDATE EXP SET trials = trials || char(10) || '17,oops,notanumber,,' "
                                     "WHERE name = 'GENANSCA'");
                     },
                     kReady, "notanumber"},
        // Four times the demo's 240 trials take far longer than the limit the experimenter set.
        PlantedFault{"TaskThatNeverEnds",
                     "3003",
                     [](const QString &s) {
                         execOnStudy(s, "UPDATE EXP SET trials = trials || char(10) || trials || char(10) || "
                                        "trials || char(10) || trials WHERE name = 'GENANSCA'");
                     },
                     kReady,
                     "hang: still on posForm",
                     {"--task-minutes", "5"}},
        PlantedFault{"TaskThatStoresNoRun", "3003",
                     [](const QString &s) {
                         execOnStudy(s, "CREATE TRIGGER lose_runs BEFORE INSERT ON assess "
                                        "BEGIN SELECT RAISE(IGNORE); END");
                     },
                     kReady, "stored no run"},
        // Where the export queue should be, a file: closing the hub cannot queue the export.
        PlantedFault{"HubCloseQueuesNoExport", "3003",
                     [](const QString &s) {
                         QFile f(QDir(s).filePath(QStringLiteral("exports")));
                         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                     },
                     kFirstSitting + QStringLiteral(":"), "not queued for sending"},
        // A summary row written without the participant's number: the export carries it, the
        // participant's counts do not hold it.
        PlantedFault{"ExportHoldsWhatTheReportDoesNotCount", "3003",
                     [](const QString &s) {
                         execOnStudy(
                             s, "CREATE TRIGGER stray_row AFTER INSERT ON summary WHEN NEW.sid IS NOT NULL "
                                "BEGIN INSERT INTO summary (sida) VALUES ('DRY'); END");
                     },
                     "figures: programme 3003", "but the export"},
        PlantedFault{"UploadServerRefuses",
                     "3003",
                     [](const QString &s) {
                         const test::SshServer &ssh = test::sshServer();
                         if (!ssh.error.isEmpty()) GTEST_SKIP() << ssh.error.toStdString();
                         QSettings ini(QDir(s).filePath(QStringLiteral("vesk.ini")), QSettings::IniFormat);
                         ini.setValue("upload/server", "127.0.0.1");
                         ini.setValue("upload/port", ssh.port);
                         ini.setValue("upload/hostkey", ssh.hostKey);
                         ini.setValue("upload/timeoutseconds", 20);
                         ini.setValue("upload/group2/user", ssh.user); // programme 3003's group
                         ini.setValue("upload/group2/password", ssh.password + "-wrong");
                     },
                     kFirstSitting + QStringLiteral(":"),
                     "upload",
                     {"--upload"}}),
    [](const ::testing::TestParamInfo<PlantedFault> &fault) { return std::string(fault.param.name); });

// A study made from nothing holds no definition: walking "every programme" walks none, and
// that is no pass.
TEST_F(DryRunTest, EmptyStudyIsNoPass) {
    const QString empty = home.file(QStringLiteral("empty"));
    QProcess make;
    runVesk({QStringLiteral("--create-study"), empty}, make);
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    study = empty;
    const DryRunResult all = dryRun({"--programme", "all"}, home.file(QStringLiteral("all")));
    EXPECT_EQ(all.exitCode, 1) << all.report.toStdString();
    EXPECT_TRUE(all.report.contains(QStringLiteral("nothing the hub can dispatch")))
        << all.report.toStdString();
    // The guide's example on such a study: "Click when Ready" does nothing, and that is a problem.
    const DryRunResult one = dryRun({"--programme", "3003"}, home.file(QStringLiteral("one")));
    EXPECT_EQ(one.exitCode, 1);
    EXPECT_TRUE(one.problems().join('\n').contains(QStringLiteral("Click when Ready: nothing opened")))
        << one.report.toStdString();
}

} // namespace
