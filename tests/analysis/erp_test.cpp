// The ERP slide page and the training progress list: golden pages for each table
// format over a folder of nested PDFs, number formatting, matching of file names
// to participants, the mended cases, escaping, and the form and the command line
// writing the same bytes.
#include "analysis/analysiscli.h"
#include "analysis/analysiscore.h"
#include "analysis/analyzeform.h"
#include "analysis/erppage.h"
#include "app/forms.h"
#include "support/taskfixture.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::analysis;

namespace {

// Reads a file as UTF-8. A file that cannot be opened gives an empty string, so a missing golden
// page fails the comparison instead of stopping the run.
QString readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Creates the parent folders first. A failed open is recorded as a fatal failure and returns from
// this helper.
void writeAll(const QString &path, const QString &text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text.toUtf8());
}

// A line of n fields ("" each) with the given fields set.
QString line(int n, const std::map<int, QString> &set) {
    QStringList fields;
    for (int i = 0; i < n; ++i)
        fields << (set.count(i) ? set.at(i) : QString());
    return fields.join(',');
}

// The three layouts, each with a header, matching and non-matching lines, a line
// whose first field is not a number and a trailing blank line.
QString table(erp::Format format) {
    // The first line stands in for the header and is not data.
    QStringList lines = {"header"};
    switch (format) {
    case erp::Format::ErnOld:
        // For SID 1023, fields 1 and 2 (correct and errors) are 90 and 10; fields 21 to 24
        // exercise the number formatting.
        lines << line(25, {{0, "1023"},
                           {1, "90"},
                           {2, "10"},
                           {3, "0"},
                           {4, "0"},
                           {21, "-1.23456"},
                           {22, "2.5"},
                           {23, "-7.891011"},
                           {24, "0.000049"}})
              << line(25, {{0, "x17"}, {1, "1"}})
              << line(25, {{0, "2001"}, {1, "0"}, {2, "0"}, {3, "0"}, {4, "0"}, {21, "n.a."}})
              << line(25, {{0, "300"},
                           {1, "45"},
                           {2, "5"},
                           {3, "3"},
                           {4, "2"},
                           {21, "1"},
                           {22, "2"},
                           {23, "3"},
                           {24, "4"}});
        break;
    case erp::Format::ErnNew:
        // Field 4 holds markup, which the page must escape.
        lines << line(32, {{0, "1023"},
                           {2, "34"},
                           {3, "41"},
                           {4, "<b>55</b>"},
                           {5, "F"},
                           {7, "80"},
                           {8, "12"},
                           {9, "5"},
                           {10, "3"},
                           {27, "-2.5"},
                           {28, "-1.25"},
                           {29, "-6.75"},
                           {30, "-4.125"},
                           {31, "control"}})
              << line(32, {{0, "0300"}, {7, "0"}, {8, "0"}, {9, "0"}, {10, "0"}, {31, "patient"}});
        break;
    case erp::Format::FN:
        // Field 33 is 350 for SID 1023 and 300 for SID 2001; a 300 there leaves the paragraph
        // empty.
        lines << line(38, {{0, "1023"},
                           {1, "12"},
                           {2, "12"},
                           {21, "3.14159"},
                           {24, "-2.71828"},
                           {27, "A"},
                           {32, "-200"},
                           {33, "350"},
                           {34, "-200"},
                           {35, "0"},
                           {36, "0.1"},
                           {37, "30"}})
              << line(38, {{0, "2001"}, {1, "30"}, {2, "2"}, {33, "300"}})
              << line(38, {{0, "300"},
                           {1, "32"},
                           {2, "0"},
                           {21, "1"},
                           {24, "1"},
                           {27, "B"},
                           {32, "-200"},
                           {33, "350.0"},
                           {34, "-100"},
                           {35, "0"},
                           {36, "0.05"},
                           {37, "40"}});
        break;
    }
    // The empty element makes the joined table end in a newline.
    lines << "";
    return lines.join("\n");
}

class ErpTest : public test::TaskTest {
  protected:
    // P1023_100-800.pdf at the top, two more in nested folders, and files that are no PDFs.
    QString pdfFolder() {
        // Three PDFs at three depths, one with an upper-case extension, placed beside files that
        // must not be picked up.
        const QString root = home.file("erp");
        writeAll(root + "/P1023_100-800.pdf", "%PDF");
        writeAll(root + "/b/P2001.PDF", "%PDF");
        writeAll(root + "/b/c/P0300_100-800.pdf", "%PDF");
        writeAll(root + "/b/notes.txt", "x");
        writeAll(root + "/a/plot.pdf.bak", "x");
        QFile::link(root, root + "/b/loop"); // a link back up is not followed
        return root;
    }
    QString golden(const char *name) const {
        // Golden pages live in the source tree, so VESK_WRITE_GOLDEN rewrites the checked-in
        // files.
        return QStringLiteral(VESK_SOURCE_DIR "/tests/analysis/erp/") + name;
    }
};

} // namespace

// Values are first rounded to five significant digits, then printed with two decimals (percent) or
// four (ERP). For example, 12.345678 becomes 12.346 and so 12.35 and 12.3460, 123456.7 becomes
// 123460, and -0.00001 prints without a minus sign.
TEST(ErpNumbers, FiveSignificantDigitsThenFixedDecimals) {
    struct Case {
        double value;
        const char *percent;
        const char *erp;
    } cases[] = {
        {90, "90.00", "90.0000"},
        {200.0 / 3, "66.67", "66.6670"},
        {25, "25.00", "25.0000"},
        {99.9996, "100.00", "100.0000"},
        {-3.456789, "-3.46", "-3.4568"},
        {12.345678, "12.35", "12.3460"},
        {0.000012345, "0.00", "0.0000"},
        {-0.00001, "0.00", "0.0000"},
        {123456.7, "123460.00", "123460.0000"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(erp::percentText(c.value), c.percent) << c.value;
        EXPECT_EQ(erp::erpText(c.value), c.erp) << c.value;
    }
}

// The digits taken from the file name are compared as a whole number with field 0, after the
// removal text is cut out when removeFromName is set. For example, P12XYZ34_v2 without XYZ leaves
// the digits 12342.
TEST(ErpNames, DigitsOfTheFileNameAgainstFieldZero) {
    erp::PageOptions remove;
    remove.removeFromName = true;
    // Default options remove nothing from the name.
    const erp::PageOptions keep;
    erp::PageOptions letters;
    letters.removeFromName = true;
    letters.remove = "xyz";
    struct Case {
        const char *name;
        const char *field0;
        const erp::PageOptions &options;
        bool match;
    } cases[] = {
        {"P1023_100-800.pdf", "1023", remove, true},
        {"P1023_100-800.pdf", "1023", keep, false}, // digits run on into the removal text
        {"p1023_100-800.PDF", " 1023 ", remove, true},
        {"P12XYZ34_v2.pdf", "12342", letters, true},    // removal ignores case
        {"P1023_ABC-800.pdf", "1023800", remove, true}, // nothing to remove
        {"S01023.pdf", "1023", keep, true},             // leading zeros
        {"S12345678901234567890.pdf", "12345678901234567890", keep, true},
        {"S12345678901234567890.pdf", "12345678901234567891", keep, false},
        {"S0.pdf", "0", keep, true},
        {"S1023.pdf", "1023.0", keep, false}, // field 0 must be a whole number
        {"S1023.pdf", "", keep, false},
        {"plot.pdf", "0", keep, false}, // no digits in the name
    };
    for (const Case &c : cases)
        EXPECT_EQ(erp::matches(c.name, c.field0, c.options), c.match) << c.name << " / " << c.field0;
}

TEST(ErpParagraphs, MendedCasesAndEscaping) {
    erp::PageOptions old;
    const QStringList ninety = line(25, {{0, "5"}, {1, "90"}, {2, "10"}, {3, "0"}, {4, "0"}}).split(',');
    // ErnOld is the default format. With fields 1 and 2 at 90 and 10, accuracy is 90 / (90 + 10) =
    // 90.00 %.
    EXPECT_TRUE(erp::paragraph(ninety, old).contains("<br>Accuracy = 90.00%<br>"));
    // Counts that add up to 0, and values that are no numbers: n/a instead of a stop.
    const QStringList zero =
        line(25, {{0, "5"}, {1, "0"}, {2, "0"}, {3, "0"}, {4, "0"}, {23, "abc"}}).split(',');
    const QString p = erp::paragraph(zero, old);
    EXPECT_TRUE(p.contains("<br>Accuracy = n/a<br>")) << p.toStdString();
    EXPECT_TRUE(p.contains("ERN = n/a ,")) << p.toStdString();

    erp::PageOptions fn;
    fn.format = erp::Format::FN;
    // An FN line with fields 1 and 2 at 12 and field 33 at 350 shows its dropped trials as 25.00
    // %.
    EXPECT_TRUE(erp::paragraph(line(38, {{0, "5"}, {1, "12"}, {2, "12"}, {33, "350"}}).split(','), fn)
                    .contains(" | % Dropped trials = 25.00%<br>"));
    // With field 33 at 300 there is no paragraph at all.
    EXPECT_TRUE(
        erp::paragraph(line(38, {{0, "5"}, {1, "12"}, {2, "12"}, {33, "300"}}).split(','), fn).isEmpty());

    // Text from the table and the settings box is escaped; nothing of it can run.
    old.settings = "<script>alert(1)</script>";
    const QStringList hostile =
        line(25, {{0, "5"}, {1, "<img src=x onerror=alert(1)>"}, {2, "\"&"}}).split(',');
    const QString h = erp::paragraph(hostile, old);
    EXPECT_FALSE(h.contains("<script>"));
    EXPECT_FALSE(h.contains("<img"));
    EXPECT_TRUE(h.contains("&lt;script&gt;alert(1)&lt;/script&gt;</p>")) << h.toStdString();
    EXPECT_TRUE(h.contains(" , Errors = &quot;&amp;<br>")) << h.toStdString();
}

TEST(ErpPage, FileNamesAreEscapedWherePutIntoThePage) {
    const QString page = erp::buildPage({"/data/P9<b>&\"x.pdf"}, "header\n9,1,1,0,0\n", {});
    EXPECT_TRUE(page.contains("data=\".\\P9&lt;b&gt;&amp;&quot;x.pdf\" id=\"pdf_content\">"))
        << page.toStdString();
    EXPECT_TRUE(page.contains("<div class=\"text\">P9&lt;b&gt;&amp;&quot;x.pdf</div>   \n"));
    EXPECT_FALSE(page.contains("<b>&"));
    EXPECT_TRUE(page.contains("<b>SID = </b>9 , Correct = 1 , Errors = 1<br>Accuracy = 50.00%"));
}

TEST_F(ErpTest, GoldenPagesForEachFormat) {
    // Three PDFs: the top one, P2001.PDF and the deeper P0300. The .bak, the .txt and the loop
    // link are not counted.
    const QStringList pdfs = findDataFiles(pdfFolder(), "pdf");
    ASSERT_EQ(pdfs.size(), 3);
    const struct {
        erp::Format format;
        const char *golden;
    } formats[] = {{erp::Format::ErnOld, "ern_old.html"},
                   {erp::Format::ErnNew, "ern_new.html"},
                   {erp::Format::FN, "fn.html"}};
    for (const auto &f : formats) {
        erp::PageOptions options;
        options.format = f.format;
        options.removeFromName = true;
        const QString page = erp::buildPage(pdfs, table(f.format), options);
        // With VESK_WRITE_GOLDEN set, the page is written over the golden file before the
        // comparison, which then holds by construction.
        if (qEnvironmentVariableIsSet("VESK_WRITE_GOLDEN")) writeAll(golden(f.golden), page);
        EXPECT_EQ(page, readAll(golden(f.golden))) << f.golden;
    }
    // Three slides: counters 1/3 ... 3/3, each slide closed by </div> and two empty lines.
    const QString page = erp::buildPage(pdfs, table(erp::Format::ErnOld), {});
    for (const char *counter : {"1/3 ", "2/3 ", "3/3 "})
        EXPECT_TRUE(page.contains(QStringLiteral("  <div class=\"numbertext\">") + counter + "</div>\n"));
    EXPECT_EQ(page.count("</div>  \n\n\n"), 3);
    // "No": the digits of P1023_100-800 run on into 100800; only P2001 finds its line.
    EXPECT_EQ(page.count("<p class=\"lead\">"), 1);
    EXPECT_TRUE(page.contains(
        "<p class=\"lead\"><b>SID = </b>2001 , Correct = 0 , Errors = 0<br>Accuracy = n/a<br>"));
}

TEST(ErpProgress, CodesAgainstTheLevelsTable) {
    // Column 2 holds the code, column 5 the level and column 6 the trials. K7 has four rows, the
    // one with non-numeric values included, so four files sent. The 7 and 300 shown are the
    // largest of its numeric rows.
    const QString levels = "file,x,code,a,b,level,trials\n"
                           "g1.cgm,1,K7,0,0,4,120\n"
                           "g2.cgm,1,K7,0,0,7,300\n"
                           "g3.cgm,1,K8,0,0,9,999\n"
                           "g4.cgm,1,K7,0,0,5,200\n"
                           "g5.cgm,1,K7,0,0,level?,trials?\n"
                           "g6.cgm,1,123456789012345678901,0,0,2,20\n";
    // The first line is a header and the blank line is skipped. nobody has no rows and shows
    // zeros, and the 21-digit code is matched as text.
    const QString codes = "code\nK7\nnobody\n123456789012345678901\n\n";
    EXPECT_EQ(
        erp::progressResults(codes, levels),
        QStringList({"======= Results ========", "Code: K7 Has: 4 files sent. Has done: 300 is at level : 7",
                     "Code: nobody Has: 0 files sent. Has done: 0 is at level : 0",
                     "Code: 123456789012345678901 Has: 1 files sent. Has done: 20 is at level : 2"}));
    // With only a header line there are no codes, and not even the banner line is produced.
    EXPECT_TRUE(erp::progressResults("code\n", levels).isEmpty());
    // The list text is the codes file followed by the results, with each line ending in a newline.
    EXPECT_EQ(
        erp::progressListText("code\nK8", levels),
        "code\nK8\n======= Results ========\nCode: K8 Has: 1 files sent. Has done: 999 is at level : 9\n");
}

TEST_F(ErpTest, TheFormAndTheCommandLineWriteTheSameBytes) {
    const QString folder = pdfFolder();
    writeAll(home.file("results.csv"), table(erp::Format::ErnNew));
    auto *form = analyzeform;
    auto *resMemo = form->findChild<QPlainTextEdit *>("resMemo");
    ASSERT_NE(resMemo, nullptr);
    form->findChild<QRadioButton *>("csv_format_RaddioG1")->setChecked(true); // "ERN (New)"
    form->findChild<QRadioButton *>("removeffRG1")->setChecked(true);         // "Yes"
    // Dialog answers are queued in the order the buttons ask for them: first the results table,
    // then a PDF whose folder is scanned.
    dialogs.push(ui::Answer::withText(home.file("results.csv")));
    form->findChild<QPushButton *>("geterpdatabtn")->click();
    dialogs.push(ui::Answer::withText(folder + "/P1023_100-800.pdf")); // any file of the top folder
    form->findChild<QPushButton *>("getfilebtn")->click();
    // The form finds the same three PDFs as findDataFiles.
    EXPECT_EQ(form->findChild<QListWidget *>("FileListBox1")->count(), 3);
    const QString shown = resMemo->toPlainText();
    // With ERN (New) and removal on, the form's page matches the golden page built with
    // removeFromName byte for byte.
    EXPECT_EQ(shown, readAll(golden("ern_new.html")));

    // A cancelled dialog leaves the page empty.
    dialogs.push(ui::Answer::cancel());
    form->findChild<QPushButton *>("getfilebtn")->click();
    EXPECT_TRUE(resMemo->toPlainText().isEmpty());

    const QString out = home.file("out");
    // The command line, given format new and removal text 100-800, must write the same bytes to
    // erp_page.html in the output folder.
    ASSERT_EQ(runAnalyzeCommand({"--erp-page", home.file("results.csv"), "--erp-format", "new",
                                 "--erp-remove", "100-800", out, folder}),
              0);
    EXPECT_EQ(readAll(out + "/erp_page.html"), shown);

    // The progress list.
    const QString levels = "file,x,code,a,b,level,trials\ng1,1,K7,0,0,3,30\ng2,1,K7,0,0,6,60\n";
    // The levels table is taken from levelmemo; the dialog supplies only the codes file.
    form->findChild<QPlainTextEdit *>("levelmemo")->setPlainText(levels);
    writeAll(home.file("codes.txt"), "code\nK7\nK9\n");
    writeAll(home.file("levels.csv"), levels);
    dialogs.push(ui::Answer::withText(home.file("codes.txt")));
    form->findChild<QPushButton *>("processemails")->click();
    const QString list = form->findChild<QPlainTextEdit *>("emaillistMemo")->toPlainText();
    EXPECT_EQ(list, "code\nK7\nK9\n======= Results ========\n"
                    "Code: K7 Has: 2 files sent. Has done: 60 is at level : 6\n"
                    "Code: K9 Has: 0 files sent. Has done: 0 is at level : 0\n");
    // --progress-list with the same codes and levels files writes progress_list.txt, which must
    // equal the form's list.
    ASSERT_EQ(runAnalyzeCommand(
                  {"--progress-list", home.file("codes.txt"), "--levels", home.file("levels.csv"), out}),
              0);
    EXPECT_EQ(readAll(out + "/progress_list.txt"), list);

    // An unknown --erp-format value makes the command return 2.
    EXPECT_EQ(runAnalyzeCommand({"--erp-page", home.file("results.csv"), "--erp-format", "xml", out, folder}),
              2);
}
