// The BIDS dataset from small exports: where each run lands, what its rows hold,
// runs met again in a later export, labels that would collide, and exports that
// are refused without leaving anything behind.
#include "analysis/analysiscli.h"
#include "analysis/analyzeform.h"
#include "analysis/bidsdataset.h"
#include "app/dialogs.h"
#include "curriculum/cdatexport.h"
#include "fixtures.h"
#include "support/testhome.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vesk::analysis;
using namespace vesk::test;

namespace {

// Empty pieces are skipped, so the final newline adds no row; row 0 is the header.
QStringList tsvRows(const QString &path) {
    return QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList cells(const QString &row) {
    return row.split(QLatin1Char('\t'));
}

// Every file under dir, relative to it, sorted.
QStringList treeOf(const QString &dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

QString column(const QStringList &rows, int row, const QString &name) {
    // If name is not in the header, indexOf gives -1 and value(-1) gives an empty string, so a
    // missing column fails as a mismatch rather than crashing.
    return cells(rows[row]).value(cells(rows[0]).indexOf(name));
}

// exportFile writes an encoded export under home's "exports" folder, making the folders it needs.
// write builds a dataset named "study" into out, which does not exist until a write succeeds.
class BidsTest : public HomeTest {
  protected:
    QString exportFile(const QString &name, const QStringList &lines) {
        const QString path = home.file(QStringLiteral("exports/") + name);
        QDir().mkpath(QFileInfo(path).path());
        writeFile(path, fixtureEncode(lines.join(QStringLiteral("\r\n"))));
        return path;
    }
    bids::DatasetResult write(const QStringList &files) {
        bids::DatasetOptions o;
        o.name = QStringLiteral("study");
        o.outputDir = out;
        return bids::writeBidsDataset(files, o);
    }
    FixtureDecoder decoder;
    QString out = home.file(QStringLiteral("bids"));
};

// Two sittings of one participant, each exported with everything stored so far:
// the game in curriculum sessions 1 and 2, a dot probe launched outside a session
// on two dates, an empty field, and lines that are no trial.
TEST_F(BidsTest, RunsLandByParticipantSessionAndTaskOnceEach) {
    // The game trials are stamped at 14:07:14, :19 and :24 (9 + 5t), so their event onsets are 0,
    // 5 and 10 seconds.
    QStringList first, second;
    for (int t = 1; t <= 3; ++t) {
        AnsTrial a;
        a.num = t;
        a.date = QStringLiteral("05/03/2018 14:07:%1").arg(9 + 5 * t);
        first << a.text();
    }
    DpTrial dp;
    dp.study = QStringLiteral("DPTRAINN");
    // Setting the session field to -1 places this dot probe outside a curriculum session, so it
    // lands in a "sitting" session that is named by the order of its dates.
    QString outside = dp.text().replace(QStringLiteral(",1,05/03/2018"), QStringLiteral(",-1,05/03/2018"));
    // An empty field after the one the routing reads (an earlier one would move the task name).
    outside.replace(QStringLiteral(",5000,1,0,"), QStringLiteral(",5000,,0,"));
    // The registration line: the programme is read from it, the user name never.
    const QString regs = vesk::cdat::EncryptStr(
        QStringLiteral(
            "3,regs,12345678.00,ABC,05-03-2018,05-03-2018 14_07_09,15.56,mira.k,,0.00,1.00,3003.00,5,"),
        vesk::cdat::lineKey());
    // The summary and registration lines are not trials; they must add no rows, though the
    // registration line supplies the programme in participants.tsv.
    first << outside << QStringLiteral("1,dpsummary,12345678,ABC,1,05-03-2018 14_07_09,15.56,3,400.00,")
          << regs;
    // The second export repeats everything in the first, then adds two game trials relabelled as
    // session 2 and one more dot probe outside a session on a new date.
    second = first;
    for (int t = 1; t <= 2; ++t) {
        AnsTrial a;
        a.num = t;
        a.date = QStringLiteral("06/03/2018 09:00:0%1").arg(t);
        second << a.text().replace(QStringLiteral(",ABC,1,"), QStringLiteral(",ABC,2,"));
    }
    DpTrial later;
    later.date = QStringLiteral("09/03/2018 10:00:00");
    second << later.text().replace(QStringLiteral(",1,09/03/2018"), QStringLiteral(",-1,09/03/2018"));

    const bids::DatasetResult r =
        write({exportFile(QStringLiteral("a.cdat"), first), exportFile(QStringLiteral("b.cdat"), second)});
    // Four runs: the game in sessions 1 and 2 and the dot probe in sitting1 and sitting2. Seven
    // rows come from 3 + 2 game trials and 1 + 1 probes. The repeat count is 4 (the first export's
    // 3 game trials and 1 probe), so non-trial lines are not counted as repeats.
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.participants, 1);
    EXPECT_EQ(r.runs, 4);
    EXPECT_EQ(r.trialRows, 3 + 2 + 1 + 1) << "each trial once, though the second export repeats the first";
    EXPECT_EQ(r.repeatedLines, 4);
    // The user name in the registration line must appear in no written file.
    for (const QString &f : treeOf(out))
        EXPECT_FALSE(readFile(QDir(out).filePath(f)).contains("mira.k")) << f.toStdString();

    // A path template: %1 is the session label, %2 the task and %3 the suffix; every run here is
    // run-1.
    const QString beh = QStringLiteral("sub-12345678ABC/ses-%1/beh/sub-12345678ABC_ses-%1_task-%2_run-1_%3");
    QStringList expected{QStringLiteral("README"),
                         QStringLiteral("dataset_description.json"),
                         QStringLiteral("participants.json"),
                         QStringLiteral("participants.tsv"),
                         QStringLiteral("task-DPTRAINN_beh.json"),
                         QStringLiteral("task-DPTRAINN_events.json"),
                         QStringLiteral("task-POSANSRA_beh.json"),
                         QStringLiteral("task-POSANSRA_events.json")};
    for (const char *ses : {"1", "2"})
        for (const char *suffix : {"beh.tsv", "events.tsv"})
            expected << beh.arg(QLatin1String(ses), QStringLiteral("POSANSRA"), QLatin1String(suffix));
    for (const char *ses : {"sitting1", "sitting2"})
        for (const char *suffix : {"beh.tsv", "events.tsv"})
            expected << beh.arg(QLatin1String(ses), QStringLiteral("DPTRAINN"), QLatin1String(suffix));
    expected.sort();
    EXPECT_EQ(treeOf(out), expected);

    // The game's rows: the fields as the line holds them, under their names.
    const QStringList game = tsvRows(QDir(out).filePath(beh.arg("1", "POSANSRA", "beh.tsv")));
    // A header plus three trials, with 79 columns in each row.
    ASSERT_EQ(game.size(), 4);
    EXPECT_EQ(cells(game[0]).size(), 79);
    EXPECT_EQ(column(game, 1, QStringLiteral("accuracy")), QStringLiteral("0.92"));
    EXPECT_EQ(column(game, 3, QStringLiteral("trial")), QStringLiteral("3"));
    EXPECT_EQ(column(game, 1, QStringLiteral("negbias")), QStringLiteral("-12.50"));
    // Events: seconds from the run's first trial by the stored time, reaction time in seconds.
    const QStringList events = tsvRows(QDir(out).filePath(beh.arg("1", "POSANSRA", "events.tsv")));
    EXPECT_TRUE(
        events[0].startsWith(QStringLiteral("onset\tduration\ttrial_type\tresponse_time\tvalue\ttrial\t")));
    EXPECT_EQ(column(events, 1, QStringLiteral("onset")), QStringLiteral("0"));
    EXPECT_EQ(column(events, 3, QStringLiteral("onset")), QStringLiteral("10"));
    EXPECT_EQ(column(events, 2, QStringLiteral("response_time")), QStringLiteral("0.455"));
    EXPECT_EQ(column(events, 2, QStringLiteral("duration")), QStringLiteral("n/a"));

    // The dot probe keeps its own run clock (ms since the start) and its trial type.
    const QStringList probe = tsvRows(QDir(out).filePath(beh.arg("sitting1", "DPTRAINN", "events.tsv")));
    ASSERT_EQ(probe.size(), 2);
    EXPECT_EQ(column(probe, 1, QStringLiteral("onset")), QStringLiteral("5"));
    EXPECT_EQ(column(probe, 1, QStringLiteral("trial_type")), QStringLiteral("2"));
    EXPECT_EQ(column(probe, 1, QStringLiteral("tmslevel")), QStringLiteral("n/a"));
    // The field emptied above becomes "n/a" under tmslevel, while framewidth after it still holds
    // 0, so an empty field does not shift the later columns.
    EXPECT_EQ(column(probe, 1, QStringLiteral("framewidth")), QStringLiteral("0"))
        << "later fields keep their place";
    EXPECT_EQ(column(probe, 1, QStringLiteral("response_time")), QStringLiteral("0.4"));
    EXPECT_EQ(column(probe, 1, QStringLiteral("study")), QStringLiteral("DPTRAINN"));

    // Sidecars describe every column with the type its values have.
    const QJsonObject sidecar =
        QJsonDocument::fromJson(readFile(QDir(out).filePath(QStringLiteral("task-POSANSRA_events.json"))))
            .object();
    // Each column of the events header needs a Description in the task's events sidecar.
    for (const QString &name : cells(events[0]))
        EXPECT_TRUE(sidecar.value(name).toObject().contains(QStringLiteral("Description")))
            << name.toStdString();
    EXPECT_EQ(sidecar[QStringLiteral("trial")][QStringLiteral("Format")].toString(),
              QStringLiteral("integer"));
    EXPECT_EQ(sidecar[QStringLiteral("accuracy")][QStringLiteral("Format")].toString(),
              QStringLiteral("number"));
    EXPECT_EQ(sidecar[QStringLiteral("date")][QStringLiteral("Format")].toString(), QStringLiteral("string"));
    EXPECT_EQ(sidecar[QStringLiteral("rtime")][QStringLiteral("Units")].toString(), QStringLiteral("ms"));

    // participants.tsv ends its lines in LF alone; the programme 3003 is read from the
    // registration line.
    EXPECT_EQ(readFile(QDir(out).filePath(QStringLiteral("participants.tsv"))),
              "participant_id\tcode\tsite\tprogramme\nsub-12345678ABC\t12345678ABC\tABC\t3003\n");
}

TEST_F(BidsTest, LabelsKeepAllowedCharactersWithoutCollisions) {
    // Participant codes and interpretation task names that reduce to one label,
    // or differ only in case (one folder on some file systems).
    struct Case {
        // Removing the hyphen from "1234-5678" and the punctuation from the task names makes all
        // three cases reduce to one participant label and one task label, and two of them differ
        // only in case.
        const char *sid, *sida, *task;
    } cases[] = {{"1234-5678", "ab", "CRT-1"}, {"12345678", "ab", "CRT_1"}, {"12345678", "AB", "CRT1"}};
    QStringList lines;
    for (const Case &c : cases)
        lines << lineOf(12, {{1, QLatin1String(c.sid)},
                             {2, QLatin1String(c.sida)},
                             {3, QStringLiteral("1")},
                             {4, QStringLiteral("05/03/2018 14:07:09")},
                             {8, QLatin1String(c.task)}});
    const bids::DatasetResult r = write({exportFile(QStringLiteral("x.cdat"), lines)});
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.runs, 3);
    const QStringList participants = tsvRows(QDir(out).filePath(QStringLiteral("participants.tsv")));
    // The first label keeps its plain form; the ones that would clash after it get "n2" and "n3",
    // the case-only clash included.
    EXPECT_EQ(participants, (QStringList{QStringLiteral("participant_id\tcode\tsite\tprogramme"),
                                         QStringLiteral("sub-12345678ab\t1234-5678ab\tab\tn/a"),
                                         QStringLiteral("sub-12345678ABn2\t12345678AB\tAB\tn/a"),
                                         QStringLiteral("sub-12345678abn3\t12345678ab\tab\tn/a")}));
    for (const QString &row : participants.mid(1))
        EXPECT_TRUE(QFileInfo(QDir(out).filePath(cells(row)[0])).isDir()) << row.toStdString();
    EXPECT_EQ(QDir(out).entryList({QStringLiteral("task-*_beh.json")}, QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("task-CRT1_beh.json"), QStringLiteral("task-CRT1n2_beh.json"),
                           QStringLiteral("task-CRT1n3_beh.json")}));
    // "+" needs at least one character, so even a label made only of underscores must reduce to a
    // non-empty run of letters and digits.
    for (const QString &label : {QStringLiteral("a-b_c d"), QStringLiteral("___")})
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^[A-Za-z0-9]+$")).match(bids::bidsLabel(label)).hasMatch());
}

TEST_F(BidsTest, MalformedOrForeignExportWritesNothing) {
    AnsTrial a;
    const QString good = exportFile(QStringLiteral("good.cdat"), {a.text()});
    QByteArray damaged = fixtureEncode(a.text());
    damaged[20] = damaged[20] == 'a' ? 'b' : 'a';
    const QString damagedPath = home.file(QStringLiteral("exports/damaged.cdat"));
    writeFile(damagedPath, damaged);
    const QString foreign = home.file(QStringLiteral("exports/foreign.cdat"));
    // A file that is not an export at all, as opposed to an export with one byte flipped.
    writeFile(foreign, "PK\x03\x04 not an export");
    const QString empty =
        exportFile(QStringLiteral("summaries.cdat"),
                   {QStringLiteral("1,dpsummary,12345678,ABC,1,05-03-2018 14_07_09,15.56,3,")});
    // Bad files come first in one case and second in another, so a failure anywhere in the list
    // must leave nothing written.
    struct Case {
        QStringList files;
        const char *message;
    } cases[] = {
        {{good, damagedPath}, "damaged.cdat: could not be read: the file is damaged"},
        {{foreign, good}, "foreign.cdat: could not be read: not an export file"},
        {{empty}, "No trial lines of a task were found"},
    };
    for (const Case &c : cases) {
        const bids::DatasetResult r = write(c.files);
        EXPECT_TRUE(r.error.contains(QLatin1String(c.message))) << r.error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out));
        // No hidden ".bids*" working folder may be left in home after a refusal.
        EXPECT_EQ(QDir(home.path()).entryList({QStringLiteral(".bids*")}, QDir::AllEntries | QDir::Hidden),
                  QStringList())
            << "no half-written folder is left beside it";
    }
    // A folder that already holds files is not written into.
    QDir().mkpath(out);
    writeFile(QDir(out).filePath(QStringLiteral("keep.txt")), "mine");
    const bids::DatasetResult r = write({good});
    EXPECT_TRUE(r.error.contains(QLatin1String("not an empty folder"))) << r.error.toStdString();
    EXPECT_EQ(treeOf(out), QStringList{QStringLiteral("keep.txt")});
}

TEST_F(BidsTest, CommandLineWritesWhatTheCoreWrites) {
    QStringList lines;
    for (int t = 1; t <= 2; ++t) {
        DpTrial d;
        d.num = t;
        // An rt of 7.5 ms becomes a response_time of 0.0075 s.
        d.rt = QStringLiteral("7.5");
        lines << d.text();
    }
    const QString file = exportFile(QStringLiteral("p/one.cdat"), lines);
    ASSERT_TRUE(write({file}).ok());
    const QString viaCli = home.file(QStringLiteral("cli"));
    // The command line reads the whole exports folder, which holds only p/one.cdat, so its tree
    // must match what write produced.
    ASSERT_EQ(runBidsCommand({viaCli, home.file(QStringLiteral("exports"))}, QStringLiteral("study")), 0);
    const QStringList files = treeOf(out);
    EXPECT_EQ(treeOf(viaCli), files);
    for (const QString &f : files)
        EXPECT_EQ(readFile(QDir(viaCli).filePath(f)), readFile(QDir(out).filePath(f))) << f.toStdString();
    const QStringList events = tsvRows(QDir(out).filePath(
        QStringLiteral("sub-12345678ABC/ses-1/beh/sub-12345678ABC_ses-1_task-DPTRAINN_run-1_events.tsv")));
    // Trial numbers 1 and 2 follow on, so they form one run: a header and two rows.
    ASSERT_EQ(events.size(), 3) << "trial numbers going on make one run";
    EXPECT_EQ(column(events, 2, QStringLiteral("response_time")), QStringLiteral("0.0075"));

    // A lone output folder is expected to exit with 2 and a missing input with 1, and neither may
    // create the output folder.
    EXPECT_EQ(runBidsCommand({home.file(QStringLiteral("other"))}, QStringLiteral("study")), 2);
    EXPECT_EQ(runBidsCommand({home.file(QStringLiteral("other")), home.file(QStringLiteral("missing"))},
                             QStringLiteral("study")),
              1);
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("other"))));
}

TEST_F(BidsTest, FormButtonWritesWhatTheCommandLineWrites) {
    QStringList lines;
    for (int t = 1; t <= 3; ++t) {
        AnsTrial a;
        a.num = t;
        lines << a.text();
    }
    const QString file = exportFile(QStringLiteral("site/one.cdat"), lines);
    const QString viaCli = home.file(QStringLiteral("cli"));
    // The dataset is named after home's folder, and the form's files are compared with these byte
    // for byte below, so the form must write the same name.
    ASSERT_EQ(runBidsCommand({viaCli, file}, QDir(home.path()).dirName()), 0);

    vesk::ui::ScriptedDialogs dialogs;
    Tanalyzeform form;
    form.show();
    for (const char *name : {"dtyperadio0", "filetoprocessradio1", "decryptedradio0"})
        form.findChild<QAbstractButton *>(QLatin1String(name))->click();
    dialogs.push(vesk::ui::Answer::withText(file));
    form.findChild<QAbstractButton *>(QStringLiteral("getrawdatabtn"))->click();
    ASSERT_EQ(form.activeFiles(), QStringList{file});
    // The folder dialog returns an existing, empty folder, which writeBidsDataset accepts.
    QDir().mkpath(out); // the folder dialog gives an existing, empty folder
    dialogs.push(vesk::ui::Answer::withText(out));
    auto *button = form.findChild<QPushButton *>(QStringLiteral("savebidsbtn"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Save as BIDS\u2026"));
    button->click();
    // The form's closing message must report the three trial rows it wrote.
    EXPECT_TRUE(dialogs.texts().join(QLatin1Char('\n')).contains(QStringLiteral("3 trial row(s)")))
        << dialogs.texts().join(QLatin1Char('\n')).toStdString();

    const QStringList files = treeOf(viaCli);
    ASSERT_FALSE(files.isEmpty());
    EXPECT_EQ(treeOf(out), files);
    for (const QString &f : files)
        EXPECT_EQ(readFile(QDir(out).filePath(f)), readFile(QDir(viaCli).filePath(f))) << f.toStdString();
}

} // namespace
