// The "Analyze" form driven through its controls, and the command line beside it.
#include "analysis/analyzeform.h"
#include "app/dialogs.h"
#include "app/forms.h"
#include "app/session.h"
#include "fixtures.h"
#include "support/testhome.h"

#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineSeries>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk::analysis;
using namespace vesk::test;

namespace {

// Saved files by name without their time stamp.
QMap<QString, QByteArray> savedSet(const QString &dir) {
    // The pattern matches a trailing time stamp with an optional numeric suffix and the extension,
    // so "Faces_05_03_2018 14_07_09.csv" and "Faces_05_03_2018 14_07_09_2.csv" both become
    // "Faces_*.csv". Files that fold to the same key share one map entry and only one of them
    // keeps its bytes, so the map's size counts kinds of file, not files.
    static const QRegularExpression stamp(
        QStringLiteral("\\d\\d_\\d\\d_\\d{4} \\d\\d_\\d\\d_\\d\\d(_\\d+)?\\.csv$"));
    QMap<QString, QByteArray> out;
    // Only files directly in dir that end in ".csv" are read; subfolders are not searched.
    for (const QString &name : QDir(dir).entryList({QStringLiteral("*.csv")}, QDir::Files)) {
        QString key = name;
        key.replace(stamp, QStringLiteral("*.csv"));
        out.insert(key, readFile(QDir(dir).filePath(name)));
    }
    return out;
}

// Because ASSERT_NE sits in a void helper, a missing button fails the test and returns from this
// helper only, skipping the click; the calling test goes on.
void click(QWidget &form, const char *name) {
    auto *b = form.findChild<QAbstractButton *>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

// Picks the data type and options, then "Get raw data" on firstFile's folder.
void chooseFiles(Tanalyzeform &form, vesk::ui::ScriptedDialogs &dialogs, int type, const QString &firstFile,
                 bool allFiles, bool decrypted = false) {
    // The data type picks its radio button by number, e.g. type 3 clicks "dtyperadio3".
    click(form, qPrintable(QStringLiteral("dtyperadio%1").arg(type)));
    // All three option buttons are clicked before "getrawdatabtn" is pressed, so the choice of
    // files is made with these options already set.
    click(form, allFiles ? "filetoprocessradio1" : "filetoprocessradio0");
    click(form, decrypted ? "decryptedradio1" : "decryptedradio0");
    // The answer is queued before the click, so the file dialog opened by the button receives
    // firstFile as its reply.
    dialogs.push(vesk::ui::Answer::withText(firstFile));
    click(form, "getrawdatabtn");
}

// One export's lines together with the bytes the form must write for it, keyed by saved file name
// with its stamp folded as savedSet does.
struct Export {
    QStringList lines;
    QMap<QString, QStringList> expected; // saved file (without stamp) -> its lines
};

// Builds one line for each kind the form routes to a file, plus lines that must be dropped.
// other(n, at, value) makes an n-field line with the participant in fields 1 and 2 and value at
// field at; e.g. other(20, 15, "dotp") is expected in the IdioP file.
Export everyLineKind() {
    DpTrial face1, face2, word, dropped;
    face2.num = 2;
    word.study = QStringLiteral("IDEODP");
    dropped.sid = QStringLiteral("78166617");
    dropped.sida = QStringLiteral("VOZ");
    const QString ans = AnsTrial().text();
    const QString idSid = QStringLiteral("12345678");
    auto other = [&](int n, int at, const char *value) {
        return lineOf(n, {{1, idSid}, {2, "ABC"}, {at, value}});
    };
    // Expected in the Assess file below its header line; the header itself is not written into the
    // export.
    const QString assessRow =
        QStringLiteral("1,dpsummary,12345678,ABC,1,05-03-2018 14_07_09,15.56,3,400.00,");
    const QString savedGame = QStringLiteral("1,anssummary,12345678,ABC,2,05-03-2018 14_07_09,15.56,31,");

    Export e;
    e.expected = {
        {"Faces_*.csv", {face1.text(), face2.text()}},
        {"Words_*.csv", {word.text()}},
        {"Ans_*.csv", {ans}},
        {"IdioP_*.csv", {other(20, 15, "dotp")}},
        {"Assess_*.csv", {"Session,sidn, sida,", assessRow}},
        {"Flanker_*.csv", {other(35, 29, "FLANKER")}},
        {"Doors_*.csv", {other(20, 14, "GAMBLE")}},
        {"Ans_summary_*.csv", {savedGame}},
        {"AAT__*.csv", {other(20, 14, "ACAATOCD")}},
        {"WM_*.csv", {other(30, 24, "WMEMSP")}},
        {"Old_Flanker_*.csv", {other(20, 14, "100")}},
        {"Old_DP_*.csv", {other(20, 13, "500")}},
        {"ant_*.csv", {other(20, 6, "ANT")}},
        {"interp_*.csv", {other(12, 8, "Jag kände mig säker på att det gick bra")}},
        {"Faces_sessions_*.csv", {DotProbeSummary::facesHeader(), "1,12345678,ABC,2,05/03/201,100,-400"}},
        {"Words_sessions_*.csv", {DotProbeSummary::wordsHeader(), "1,12345678,ABC,1,05/03/201,100,-400"}},
        {"Ans_sessions_*.csv",
         {AttentionSummary::header(),
          "1,12345678,ABC,05/03/2018 14:07:09,15.56,POSANSRA,100,31,0.92,20.25,3.00,-12.50"}},
    };
    // The export holds every expected line except those of the "_sessions_" files and the
    // "Session," header, which the form makes itself. Since QMap iterates by key, the lines appear
    // in the export in file-name order, not in the order listed above.
    for (const auto &[file, lines] : e.expected.asKeyValueRange())
        for (const QString &l : lines)
            if (!file.contains(QLatin1String("_sessions_")) && !l.startsWith(QLatin1String("Session,")))
                e.lines << l;
    // Lines that reach no file: the test participant, the registration block, short lines.
    e.lines << dropped.text() << QStringLiteral("REGS") << QStringLiteral("9F3A0C55E1")
            << QStringLiteral("1,2,3,4,5") << QString();
    return e;
}

// Every line, the last one included, ends in CRLF: {"a","b"} gives "a\r\nb\r\n", and an empty list
// gives an empty array.
QByteArray crlf(const QStringList &lines) {
    QByteArray out;
    for (const QString &l : lines)
        out += l.toUtf8() + "\r\n";
    return out;
}

// Each test gets its own scripted dialogs, which answer the form's dialogs and record what they
// showed.
class AnalyzeFormTest : public HomeTest {
  protected:
    vesk::ui::ScriptedDialogs dialogs;
};

TEST_F(AnalyzeFormTest, ExportWithEveryLineKindGivesExactFiles) {
    FixtureDecoder decoder;
    const Export e = everyLineKind();
    // The folder is made first so the export can be written into it.
    QDir(home.path()).mkpath(QStringLiteral("exports/p1"));
    const QString file = home.file(QStringLiteral("exports/p1/12345678ABC_05-03-18_14_07_09.cdat"));
    writeFile(file, fixtureEncode(e.lines.join(QStringLiteral("\r\n"))));

    Tanalyzeform form;
    form.show();
    chooseFiles(form, dialogs, 0, file, true);
    // With "all files" chosen, the one export in the folder must be the only active file.
    ASSERT_EQ(form.activeFiles(), QStringList{file});
    click(form, "parsebtn");

    const QMap<QString, QByteArray> saved = savedSet(home.path());
    // The size check catches extra files, which the per-file loop below cannot see, since it walks
    // only the expected names.
    ASSERT_EQ(saved.size(), e.expected.size());
    for (const auto &[name, lines] : e.expected.asKeyValueRange())
        EXPECT_EQ(saved.value(name), crlf(lines)) << qPrintable(name);
    EXPECT_EQ(form.core().debugList().size(), 1);
    EXPECT_TRUE(form.core().problems().isEmpty());
}

// Three game trials differing only in ntot (100, 101, 102) are chosen as a single file, and then
// the list handler is called directly. Selecting the file must both parse and chart it without
// "parsebtn".
TEST_F(AnalyzeFormTest, ChosenFileIsParsedAndChartedAtOnce) {
    FixtureDecoder decoder;
    QStringList lines;
    for (int i = 0; i < 3; ++i) {
        AnsTrial t;
        t.ntot = QString::number(100 + i);
        lines << t.text();
    }
    const QString file = home.file(QStringLiteral("g.cdat"));
    writeFile(file, fixtureEncode(lines.join(QStringLiteral("\r\n"))));
    Tanalyzeform form;
    form.show();
    chooseFiles(form, dialogs, 0, file, false);
    auto *list = form.findChild<QListWidget *>(QStringLiteral("FileListBox1"));
    // The row is selected first and the handler is called by hand, so the handler sees a current
    // row.
    list->setCurrentRow(0);
    form.FileListBox1Click();

    auto *chart = form.findChild<QChartView *>(QStringLiteral("Chart1"))->chart();
    EXPECT_EQ(chart->title(), QStringLiteral("Positive bias Session data by total trials "));
    ASSERT_EQ(chart->series().size(), 2); // the biases and the level
    auto *bias = qobject_cast<QLineSeries *>(chart->series()[0]);
    ASSERT_NE(bias, nullptr);
    // x is each trial's ntot; y is the same for all three, since nothing else differs between the
    // trials.
    EXPECT_EQ(bias->points(), (QList<QPointF>{{100, 20.25}, {101, 20.25}, {102, 20.25}}));
    // The files are already saved by the list click; this is the same count the command-line test
    // expects.
    EXPECT_EQ(savedSet(home.path()).size(), kKindCount + 3);
}

// Two exports of participant 100A: both stay listed, but with "largest" set only the one with two
// lines is active. Its output file carries the "largest_" prefix.
TEST_F(AnalyzeFormTest, GetLargestKeepsTheLargestFilePerParticipant) {
    FixtureDecoder decoder;
    const QString small = home.file(QStringLiteral("100A_x.cdat")),
                  large = home.file(QStringLiteral("100A_y.cdat"));
    writeFile(small, fixtureEncode(DpTrial().text()));
    DpTrial a, b;
    b.num = 2;
    writeFile(large, fixtureEncode(a.text() + QStringLiteral("\r\n") + b.text()));
    Tanalyzeform form;
    click(form, "largestradio1");
    chooseFiles(form, dialogs, 11, small, true);
    EXPECT_EQ(form.findChild<QListWidget *>(QStringLiteral("FileListBox1"))->count(), 2);
    EXPECT_EQ(form.activeFiles(), QStringList{large});
    click(form, "parsebtn");
    // "[0-9]" after "Faces_" keeps this pattern from also matching "largest_Faces_sessions_..."
    // files.
    const auto saved = QDir(home.path()).entryList({QStringLiteral("largest_Faces_[0-9]*.csv")});
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(readFile(home.file(saved[0])), crlf({a.text(), b.text()}));
}

TEST_F(AnalyzeFormTest, TestCdatsRenamesTheTamperedFileAndSaysSo) {
    FixtureDecoder decoder;
    const QString good = home.file(QStringLiteral("a_good.cdat")),
                  bad = home.file(QStringLiteral("b_bad.cdat"));
    writeFile(good, fixtureEncode(DpTrial().text()));
    QByteArray tampered = fixtureEncode(DpTrial().text());
    // One byte is flipped between 'a' and 'b', so it changes whatever value it held.
    tampered[20] = tampered[20] == 'a' ? 'b' : 'a';
    writeFile(bad, tampered);
    Tanalyzeform form;
    chooseFiles(form, dialogs, 13, good, true);
    // Texts from choosing the files are cleared, so only what the list click shows is compared.
    dialogs.clear();
    auto *list = form.findChild<QListWidget *>(QStringLiteral("FileListBox1"));
    list->setCurrentRow(0);
    form.FileListBox1Click();
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("b_bad.BADcdat"))));
    EXPECT_TRUE(QFileInfo::exists(good));
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Renamed file %1 as bad").arg(bad)});
    // value(1) gives an empty string when the log has fewer than two entries, so a short log fails
    // the check instead of indexing out of range.
    EXPECT_TRUE(form.core().log().value(1).startsWith(QStringLiteral("Bad file: b_bad.cdat,")));
}

// Both the form and the command line read unencoded exports, one of them in a subfolder with an
// upper-case extension. Their saved files must match name for name (stamps folded) and byte for
// byte.
TEST_F(AnalyzeFormTest, CommandLineAndFormWriteIdenticalFiles) {
    // Decoded exports (the command line of this test process has no cipher of its own).
    QTemporaryDir in;
    QDir(in.path()).mkpath(QStringLiteral("site/b"));
    const Export e = everyLineKind();
    QStringList second;
    // Four dot-probe and four game trials: i = 0 and 1 fall on 07/03 and i = 2 and 3 on 08/03,
    // which gives file c two session rows.
    for (int i = 0; i < 4; ++i) {
        DpTrial t;
        t.num = i + 1;
        t.date = i < 2 ? QStringLiteral("07/03/2018 10:00:00") : QStringLiteral("08/03/2018 10:00:00");
        t.resp = i == 3 ? 1 : 2;
        second << t.text();
        AnsTrial a;
        a.date = t.date;
        a.ntot = QString::number(200 + i);
        second << a.text();
    }
    writeFile(in.filePath(QStringLiteral("site/a.txt")), crlf(e.lines));
    writeFile(in.filePath(QStringLiteral("site/b/c.TXT")), crlf(second));

    Tanalyzeform form;
    chooseFiles(form, dialogs, 3, in.filePath(QStringLiteral("site/a.txt")), true);
    click(form, "parsebtn");
    const QMap<QString, QByteArray> fromForm = savedSet(home.path());

    QTemporaryDir out;
    QProcess cli;
    // The command line writes to its own out folder while the form writes to home; folding the
    // stamps lets runs made at different times compare equal.
    cli.start(builtProgram(QStringLiteral("vesk")),
              {QStringLiteral("--home"), home.path(), QStringLiteral("--analyze"), QStringLiteral("--type"),
               QStringLiteral("3"), out.path(), in.filePath(QStringLiteral("site"))});
    // The timeout is an ASSERT, so a hung process ends the test before its exit code is read.
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().constData();
    const QMap<QString, QByteArray> fromCli = savedSet(out.path());
    EXPECT_EQ(fromCli.size(), kKindCount + 3);
    EXPECT_EQ(fromCli, fromForm);
    EXPECT_EQ(fromCli.value(QStringLiteral("Faces_sessions_*.csv")).count("\r\n"),
              4); // header, file a, two of c
}

// No decoder is set up in this test, so x.cdat cannot be read. Unreadable or missing input is
// expected to exit with 1, while "--type 5" and a lone output folder are expected to exit with 2.
TEST_F(AnalyzeFormTest, CommandLineFailsWhenAFileCannotBeRead) {
    QTemporaryDir in, out;
    writeFile(in.filePath(QStringLiteral("x.cdat")), "not an export of this build");
    struct Case {
        QStringList args;
        int exit;
    } cases[] = {
        {{out.path(), in.path()}, 1},                              // no decoder here: unreadable
        {{out.path(), in.filePath(QStringLiteral("missing"))}, 1}, // nothing to read
        {{QStringLiteral("--type"), QStringLiteral("5"), out.path(), in.path()}, 2},
        {{out.path()}, 2},
    };
    // Each case starts a fresh process with the same home and "--analyze" before its own
    // arguments.
    for (const Case &c : cases) {
        QProcess cli;
        cli.start(builtProgram(QStringLiteral("vesk")),
                  QStringList{QStringLiteral("--home"), home.path(), QStringLiteral("--analyze")} + c.args);
        ASSERT_TRUE(cli.waitForFinished(60000));
        EXPECT_EQ(cli.exitCode(), c.exit)
            << qPrintable(c.args.join(' ')) << cli.readAllStandardError().constData();
    }
}

} // namespace

namespace {

TEST_F(AnalyzeFormTest, PagesDeveloperKeyAndServerRefusal) {
    Tanalyzeform form;
    form.show();
    auto *grid = form.findChild<QTableWidget *>(QStringLiteral("refgrid"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->rowCount(), 5);
    EXPECT_EQ(grid->horizontalHeaderItem(8)->text(), QStringLiteral("Positive (NP)"));
    EXPECT_EQ(grid->verticalHeaderItem(3)->text(), QStringLiteral("FUI valid"));
    EXPECT_EQ(form.findChild<QPlainTextEdit *>(QStringLiteral("filelistmemo"))->toPlainText(),
              QStringLiteral("Please wait while we download your data"));
    // Every reference text tells how to read its files into R and SPSS.
    for (const char *tab :
         {"ANS", "dot probe", "ANT", "AAT", "Imgery", "Summary files", "Assessments", "Flanker"}) {
        // "Summary files" and "Assessments" are looked up as "Definition_App/<tab>" and the others
        // as "Definition_<tab>", e.g. "Definition_ANT".
        auto *memo = form.findChild<QPlainTextEdit *>(
            QStringLiteral("Definition_") +
            (QStringList{"Summary files", "Assessments"}.contains(QLatin1String(tab))
                 ? QStringLiteral("App/") + QLatin1String(tab)
                 : QString::fromLatin1(tab)));
        ASSERT_NE(memo, nullptr) << tab;
        EXPECT_TRUE(memo->toPlainText().contains(QStringLiteral("R\n"))) << tab;
        EXPECT_TRUE(memo->toPlainText().contains(QStringLiteral("GET DATA"))) << tab;
    }

    // F9 shows the decoded text only while the developer form is visible.
    auto *decoded = form.findChild<QPlainTextEdit *>(QStringLiteral("decodedmemo"));
    QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &f9);
    EXPECT_FALSE(decoded->isVisible());
    vesk::setDeveloperMode(true);
    // F9 is sent again after developer mode is on; only then must the decoded memo show.
    QCoreApplication::sendEvent(&form, &f9);
    EXPECT_TRUE(decoded->isVisible());
    // Developer mode is switched back off so later tests do not start with it on; the checks above
    // are EXPECTs, so this line always runs.
    vesk::setDeveloperMode(false);

    // "Find a participant's training" needs a server first.
    form.findbtnClick();
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral("Please enter server name, username, and password")});
}

} // namespace
