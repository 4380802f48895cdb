// Free-recall scoring: master lists, counts by word type, the code of what was
// scored, the appended records, and the form driven as the experimenter uses it.
#include "analysis/expform.h"
#include "analysis/recallscore.h"
#include "app/forms.h"
#include "curriculum/hublogic.h"
#include "curriculum/lessons.h"
#include "markers/radiogroup.h"
#include "support/taskfixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::analysis::recall;

namespace {
const QString kMaster = "table,1\nspider,3\nsunshine,2\nchair,1\r\ndanger,3\n\nsmile,2\n";
}

// The master list parses to six words because the empty line is skipped and the CR of the "\r\n"
// ending after chair is dropped, so a recalled "chair" still matches in the fifth case.
TEST(RecallScoring, CountsRecalledWordsByType) {
    const MasterList master = parseMasterList(kMaster, "GSPA1");
    ASSERT_TRUE(master.ok());
    ASSERT_EQ(master.words.size(), 6u);
    EXPECT_EQ(master.words[1].word, "spider");
    EXPECT_EQ(master.words[1].type, kThreat);
    // Counts hold type 3, type 1 and type 2 in that order. In the third case spider and danger are
    // type 3 and smile is type 2, which gives {2, 0, 1}. Words not on the list, such as "tables"
    // or "spid", add nothing.
    struct Case {
        QString recalled;
        Counts counts;
    } cases[] = {
        {"TABLE", {0, 1, 0}},                          // case is ignored
        {"table\ntable", {0, 2, 0}},                   // recalled twice counts twice
        {"  spider \r\nDanger\nsmile\n", {2, 0, 1}},   // blanks and CR around a word
        {"tables\nspid\n\nsunshine chair", {0, 0, 0}}, // only whole words
        {"chair\nsunshine\nspider\nsmile", {1, 1, 2}},
        {"", {0, 0, 0}},
    };
    // Streaming the recalled text names the failing case in the test output.
    for (const Case &c : cases)
        EXPECT_EQ(score(master, recalledWords(c.recalled)), c.counts) << c.recalled.toStdString();
}

TEST(RecallScoring, MasterListsTakeFifteenWordsAndNameABadLine) {
    QString sixteen;
    // Types cycle with i % 3 + 1, so w15 gets type 1 and w16 gets type 2. Only the first fifteen
    // lines are read, so w16 never becomes a word of the list.
    for (int i = 1; i <= 16; ++i)
        sixteen += QStringLiteral("w%1,%2\n").arg(i).arg(i % 3 + 1);
    const MasterList fifteen = parseMasterList(sixteen, "OCCB3");
    ASSERT_TRUE(fifteen.ok());
    EXPECT_EQ(fifteen.words.size(), 15u);
    EXPECT_EQ(score(fifteen, {"w16", "w15"}), (Counts{0, 1, 0})); // w15 is neutral, w16 not read

    // The third text has fifteen good lines (table and fourteen repeats of x) before "bad,?". That
    // makes the bad line the sixteenth, which is never read, so the parse gives no error; repeated
    // words are accepted.
    struct Case {
        QString text;
        QString error;
    } cases[] = {
        {"table,1\nspider,x\n", "Master list \"PDDA2\", line 2 (\"spider,x\"): the word type after the comma "
                                "is not a whole number."},
        {"table\n", "Master list \"PDDA2\", line 1 (\"table\"): the word type after the comma is not a whole "
                    "number."},
        {"table,1\nx,1\nx,1\nx,1\nx,1\nx,1\nx,1\nx,1\nx,1\nx,1\nx,1\nx,1\nx,1\nx,1\nx,1\nbad,?", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseMasterList(c.text, "PDDA2").error, c.error) << c.text.toStdString();
}

TEST(RecallScoring, OrdersNamesCodesAndRecords) {
    const QStringList orders = counterbalancingOrders();
    // Each order ends in R,F,T and the first three rotate the A lists; the set check below proves
    // that all 36 strings differ.
    ASSERT_EQ(orders.size(), 36);
    EXPECT_EQ(orders.mid(0, 4),
              QStringList({"A1,A2,A3,R,F,T", "A2,A3,A1,R,F,T", "A3,A1,A2,R,F,T", "B1,B2,B3,R,F,T"}));
    EXPECT_EQ(QSet<QString>(orders.begin(), orders.end()).size(), 36);
    // The first argument picks the three-letter prefix and the letter and number follow it: index
    // 0 gives "GSP", 1 gives "OCC" and 2 gives "PDD" in these cases.
    EXPECT_EQ(masterListName(0, 'A', 1), "GSPA1");
    EXPECT_EQ(masterListName(1, 'B', 3), "OCCB3");
    EXPECT_EQ(masterListName(2, 'A', 2), "PDDA2");

    ScoreSheet sheet;
    // After restart the code is a single space, as the form test also sees right after a file is
    // opened.
    sheet.restart();
    // Each put appends the list letter, the list number and a condition letter to the code.
    // Condition 1 adds "F" and condition 2 adds "T", so these two calls give " A2FB3T".
    sheet.put(1, 'A', 2, {1, 2, 3});
    sheet.put(2, 'B', 3, {4, 5, 6});
    EXPECT_EQ(sheet.zucode, " A2FB3T");
    // A record joins file name, path, order and code, then three counts for each of the three
    // condition rows (row 0 left at zeros, then 1,2,3 and 4,5,6), then the last argument, and ends
    // with a newline.
    EXPECT_EQ(sheet.record("p1.txt", "/data/p1.txt", "A1,A2,A3,R,F,T", 7),
              "p1.txt,/data/p1.txt,A1,A2,A3,R,F,T, A2FB3T,0,0,0,1,2,3,4,5,6,7\n");
    // A trailing newline ends the last line rather than starting a new one, while an empty line in
    // the middle still counts.
    EXPECT_EQ(recalledLineCount("a\nb\n"), 2);
    EXPECT_EQ(recalledLineCount("a\n\nb"), 3);
    EXPECT_EQ(recalledLineCount(""), 0);
}

class ExpFormTest : public test::TaskTest {
  protected:
    // The form finds master lists in the "Veskpic2" table by fname, with the word lines held in
    // Description.
    void addMasterList(const QString &fname, const QString &words) {
        auto pics = openTable("Veskpic2");
        ASSERT_TRUE(pics->append());
        pics->fieldByName("fname").setString(fname);
        pics->fieldByName("Description").setString(words);
        ASSERT_TRUE(pics->post());
    }
    // Writes into the test home folder and returns the full path, which the form later shows as
    // its caption and puts into records.
    QString writeFile(const QString &name, const QByteArray &bytes) {
        QFile f(home.file(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    static QString readFile(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Grid rows are conditions and columns are the three count slots, in the same order as Counts.
    QString cell(int row, int col) const { return EXPform->ScoreGrid->item(row, col)->text(); }
};

TEST_F(ExpFormTest, ScoresAListUnderAConditionAndAppendsRecords) {
    addMasterList("GSPA2", kMaster);
    // Against kMaster this recall holds spider and danger (type 3), table (type 1) and smile (type
    // 2). "nothing" is on no list, and the file has five lines in all.
    const QString words = writeFile("p101.txt", "Spider\ndanger\nTABLE\nsmile\nnothing\n");
    hub::showForm("EXPform", lessons);
    ASSERT_TRUE(EXPform->isVisible());

    // Each queued answer is taken by the next file dialog the form opens.
    dialogs.push(ui::Answer::withText(words));
    EXPform->OpenA->trigger();
    EXPECT_EQ(EXPform->Caption(), words);
    EXPECT_EQ(EXPform->sheet().zucode, " ");
    EXPform->ConditionRG->setItemIndex(1); // Forget
    EXPform->ListRG->setItemIndex(0);      // A list seen
    EXPform->OrderCB->setCurrentIndex(1);
    // With Forget (index 1) and list A, button 2 looks up "GSPA2" and scores it into row 1 as 2,
    // 1, 1, as worked out above.
    click(EXPform->List2B);
    EXPECT_EQ(cell(1, 0), "2");
    EXPECT_EQ(cell(1, 1), "1");
    EXPECT_EQ(cell(1, 2), "1");
    EXPECT_EQ(cell(0, 0), "0");
    EXPECT_EQ(EXPform->sheet().zucode, " A2F");

    // A cancelled save writes nothing; two saves put two records, each on its own line.
    const QString results = home.file("results.csv");
    dialogs.push(ui::Answer::cancel());
    EXPform->SaveA->trigger();
    EXPECT_FALSE(QFile::exists(results));
    dialogs.push(ui::Answer::withText(results));
    // Save and Save As both append to the chosen file rather than replacing it, so the same record
    // appears twice.
    EXPform->SaveA->trigger();
    dialogs.push(ui::Answer::withText(results));
    EXPform->SaveAsA->trigger();
    // Order index 1 gives the second counterbalancing order, and the trailing 5 is the line count
    // of the recall file.
    const QString record = "p101.txt," + words + ",A2,A3,A1,R,F,T, A2F,0,0,0,2,1,1,0,0,0,5\n";
    EXPECT_EQ(readFile(results), record + record);

    // A list that is not in the picture store is named.
    click(EXPform->List3B);
    // The failed lookup is reported by dialog and leaves the code unchanged.
    EXPECT_EQ(dialogs.texts().last(), "The master list \"GSPA3\" is not in the picture store.");
    EXPECT_EQ(EXPform->sheet().zucode, " A2F");

    // Exit hides this form and shows the lessons form again.
    click(EXPform->ExitB);
    EXPECT_TRUE(lessons->isVisible());
    EXPECT_FALSE(EXPform->isVisible());
}

TEST_F(ExpFormTest, FileSelectListsTheFolderByType) {
    QDir().mkpath(home.file("recall"));
    for (const char *name : {"a.txt", "b.out", "c.CFS", "d.cfs", "e.txt"})
        writeFile(QStringLiteral("recall/") + name, "x");
    // With the first mask all five files are listed, whatever their extension.
    EXPform->showFolder(home.file("recall"));
    EXPECT_EQ(EXPform->FileList->count(), 5);
    // Extension matching ignores case, so both c.CFS and d.cfs pass.
    EXPform->MaskCB->setCurrentIndex(3); // ".CFS"
    ASSERT_EQ(EXPform->FileList->count(), 2);
    click(EXPform->SaveNamesB);
    // Names are written one per line with no trailing newline.
    EXPECT_EQ(EXPform->FileNamesMemo->toPlainText(), "c.CFS\nd.cfs");
    EXPform->MaskCB->setCurrentIndex(1); // ".txt"
    click(EXPform->SaveNamesB);
    EXPECT_EQ(EXPform->FileNamesMemo->toPlainText(), "a.txt\ne.txt");
}
