// The whole-programme dry run as the experimenter runs it: the real program on a
// copy of the demo study, simulated participants through the demo programme, the
// report's counts; and a definition broken on purpose found where it stops.
#include "app/settings.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/study.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

struct DryRunResult {
    int exitCode = -1;
    QString out, err, report;
};

class DryRunTest : public test::HomeTest {
  protected:
    void SetUp() override {
        demo = home.file(QStringLiteral("demo"));
        QProcess p;
        p.start(test::builtProgram(QStringLiteral("vesk")), {QStringLiteral("--create-demo"), demo});
        ASSERT_TRUE(p.waitForFinished(120000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    DryRunResult dryRun(const QStringList &options, const QString &out) {
        QProcess p;
        p.start(test::builtProgram(QStringLiteral("vesk")),
                QStringList{QStringLiteral("--home"), demo, QStringLiteral("--dry-run")} + options +
                    QStringList{out});
        EXPECT_TRUE(p.waitForFinished(240000));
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
    QString demo;
};

TEST_F(DryRunTest, DemoProgrammeRunsEveryParticipantToTheAnalysis) {
    const QString out = home.file(QStringLiteral("dry"));
    const DryRunResult r = dryRun({"--programme", "3003", "--participants", "3", "--seed", "5"}, out);
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(r.report, r.out) << "the console shows the report that is saved";
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("report.html"))));
    // Progress per participant and session on the console.
    for (int k = 1; k <= 3; ++k)
        EXPECT_TRUE(r.err.contains(QStringLiteral("participant %1/3, session 1").arg(k)))
            << r.err.toStdString();

    // Each participant: one sitting, the game launched by "Click when Ready", played to its end and
    // handed back to the hub through the thanks form, then an export.
    const QStringList sittings = r.report.split(QStringLiteral("\nparticipant "), Qt::SkipEmptyParts).mid(1);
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
    // The analysis found every trial line in the attention game's table.
    EXPECT_EQ(number(r.report, QStringLiteral("Ans_[^:]*\\.csv: (\\d+) lines")), trials)
        << r.report.toStdString();
}

TEST_F(DryRunTest, BrokenDefinitionIsReportedWhereItStops) {
    {
        // The demo study's own settings decide its password.
        const QString previous = homeDir();
        setHomeDir(demo);
        db::Database d;
        d.setFileName(QDir(demo).filePath(QLatin1String(db::kMainFile)));
        d.setPassword(db::databasePassword());
        ASSERT_TRUE(d.connect()) << d.lastError().toStdString();
        ASSERT_TRUE(d.exec(QStringLiteral("UPDATE EXP SET respwindow = '0' WHERE name = 'GENANSCA'")));
        ASSERT_EQ(d.changes(), 1);
        setHomeDir(previous);
    }
    const QString out = home.file(QStringLiteral("broken"));
    const DryRunResult r = dryRun({"--programme", "3003", "--seed", "5"}, out);
    EXPECT_EQ(r.exitCode, 1) << r.report.toStdString() << r.err.toStdString();
    const QStringList problems = r.report.split(QLatin1Char('\n')).filter(QStringLiteral("PROBLEM"));
    ASSERT_FALSE(problems.isEmpty()) << r.report.toStdString();
    EXPECT_TRUE(
        problems.first().contains(QStringLiteral("participant 1 (90000001DRY), session 1, Click when Ready")))
        << problems.first().toStdString();
    EXPECT_TRUE(problems.join(QLatin1Char('\n')).contains(QStringLiteral("respwindow")))
        << r.report.toStdString();
}

} // namespace
