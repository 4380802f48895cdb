// The experimenter guide's steps from exports to a validated BIDS dataset, run as
// written: the demo study's dry-run exports through "vesk --bids", the community's
// validator (offline) and pybids with pandas. What they found is compared with the
// trial lines the exports hold, decoded here with the study's own cipher.
#include "analysis/analysiscore.h"
#include "app/settings.h"
#include "fixtures.h"
#include "support/testhome.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::analysis;

namespace {

QString guideSteps() {
    const QString guide =
        QString::fromUtf8(test::readFile(QStringLiteral(VESK_SOURCE_DIR "/docs/experimenter-guide.md")));
    const qsizetype at = guide.indexOf(QStringLiteral("<!-- bids-steps -->\n```sh\n"));
    if (at < 0) return {};
    const qsizetype from = guide.indexOf(QLatin1Char('\n'), guide.indexOf(QStringLiteral("```sh"), at)) + 1;
    return guide.mid(from, guide.indexOf(QStringLiteral("\n```"), from) - from);
}

QSet<QString> strings(const QJsonValue &v) {
    QSet<QString> out;
    for (const QJsonValue &e : v.toArray())
        out << e.toString();
    return out;
}

using BidsDemoTest = test::HomeTest;

TEST_F(BidsDemoTest, GuideStepsTurnDryRunExportsIntoAValidDataset) {
    const QString steps = guideSteps();
    ASSERT_FALSE(steps.isEmpty()) << "the guide's BIDS steps were not found";
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"),
               QStringLiteral(VESK_BINARY_DIR ":") + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("TMPDIR"), home.path()); // where the steps' mktemp makes its folder
    shell.setProcessEnvironment(env);
    shell.setWorkingDirectory(QStringLiteral(VESK_SOURCE_DIR));
    shell.start(QStringLiteral("bash"), {QStringLiteral("-euc"), steps});
    ASSERT_TRUE(shell.waitForFinished(540000));
    const QString out = QString::fromUtf8(shell.readAllStandardOutput());
    const QString err = QString::fromUtf8(shell.readAllStandardError());
    ASSERT_EQ(shell.exitCode(), 0) << out.toStdString() << err.toStdString();

    // The validator (its exit status stops the steps on an error): no error, and
    // each warning it gives is one the guide explains.
    EXPECT_TRUE(out.contains(QStringLiteral("bids-validator@"))) << out.toStdString();
    EXPECT_FALSE(out.contains(QRegularExpression(QStringLiteral("\\d+: \\[ERR\\]")))) << out.toStdString();
    const QString guide =
        QString::fromUtf8(test::readFile(QStringLiteral(VESK_SOURCE_DIR "/docs/experimenter-guide.md")));
    const QRegularExpression warning(QStringLiteral("\\d+: \\[WARN\\] [^\\n]*\\(code: \\d+ - (\\w+)\\)"));
    for (auto m = warning.globalMatch(out); m.hasNext();) {
        const QString code = m.next().captured(1);
        std::printf("validator warning: %s\n", qPrintable(code));
        EXPECT_TRUE(guide.contains(QLatin1Char('`') + code + QLatin1Char('`')))
            << "the guide does not explain " << code.toStdString();
    }

    // What pybids and pandas found: the last JSON object printed.
    const QJsonObject found =
        QJsonDocument::fromJson(out.mid(out.lastIndexOf(QStringLiteral("\n{\n")) + 1).toUtf8()).object();
    ASSERT_FALSE(found.isEmpty()) << out.toStdString();

    // The trial lines the exports hold, each run counted once however many exports repeat it.
    const QStringList work = QDir(home.path()).entryList({QStringLiteral("tmp.*")}, QDir::Dirs);
    ASSERT_EQ(work.size(), 1);
    const QDir dir(QDir(home.path()).filePath(work.first()));
    setHomeDir(dir.filePath(QStringLiteral("demo"))); // the demo study's export pass phrase
    setExportDecoder({});
    AnalysisOptions options;
    AnalysisCore core(options);
    const QStringList exports = findDataFiles(dir.filePath(QStringLiteral("dry")), QStringLiteral("cdat"));
    ASSERT_FALSE(exports.isEmpty());
    QSet<QString> trialLines, codes, tasks;
    Fields f;
    for (const QString &path : exports) {
        QString text, why;
        ASSERT_TRUE(core.readFile(path, text, why)) << why.toStdString();
        for (QStringView line : splitLines(text)) {
            f.split(line);
            const Routing r = routeLine(f);
            if (r.route != Route::To || r.kind != Kind::Ans) continue;
            trialLines << line.toString();
            codes << f[1].toString() + f[2].toString();
            tasks << f[6].toString();
        }
    }
    ASSERT_FALSE(trialLines.isEmpty());

    EXPECT_EQ(strings(found[QStringLiteral("subjects")]), codes);
    EXPECT_EQ(strings(found[QStringLiteral("participants")]), codes);
    EXPECT_EQ(strings(found[QStringLiteral("tasks")]), tasks);
    EXPECT_FALSE(strings(found[QStringLiteral("sessions")]).isEmpty());
    const QJsonObject rows = found[QStringLiteral("rows")].toObject();
    qint64 behRows = 0, eventRows = 0;
    for (auto it = rows.begin(); it != rows.end(); ++it)
        (it.key().endsWith(QStringLiteral("_beh.tsv")) ? behRows : eventRows) += it.value().toInteger();
    EXPECT_EQ(behRows, trialLines.size());
    EXPECT_EQ(eventRows, trialLines.size());
    // Every run pybids found has its beh and events table, and nothing else is indexed.
    EXPECT_EQ(rows.size(), 2 * found[QStringLiteral("runs")].toArray().size());
}

} // namespace
