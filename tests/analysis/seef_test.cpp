// The examination report: every score of the table against values worked out
// from the report's formulas, and the form on a study file written by the
// assessment page: opened read-only on its own connection, stepped through,
// saved as comma-separated text, and left byte for byte as it was.
#include "analysis/examscores.h"
#include "analysis/seef.h"
#include "app/forms.h"
#include "curriculum/hublogic.h"
#include "curriculum/lessons.h"
#include "curriculum/question.h"
#include "curriculum/thanks.h"
#include "data/database.h"
#include "data/study.h"
#include "data/studyfixture.h"
#include "support/taskfixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace vesk;
namespace exam = vesk::analysis::exam;

namespace {

// Sets every item in both ranges, kItemsFirst..kItemsLast and kItems2First..kItems2Last, to
// value(i) and returns the scores computeScores works out from them. Items outside those ranges
// are not set here.
std::vector<int> scoresOf(const std::function<int(int)> &value) {
    exam::ItemVector q;
    for (int i = exam::kItemsFirst; i <= exam::kItemsLast; ++i)
        q.set(i, value(i));
    for (int i = exam::kItems2First; i <= exam::kItems2Last; ++i)
        q.set(i, value(i));
    return exam::computeScores(q);
}

// Returns an empty array when the file cannot be opened, so a missing file never matches a real
// digest.
QByteArray sha256(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

TEST(ExamScores, EveryScoreAddsAndTakesAwayItsOwnItems) {
    // With each item's value its own number, a score tells exactly which items it used.
    const std::vector<int> expected = {
        46,   117,  776,  1485, 65,   -627, 2805, 452,  453,  461,  482,   483,   474,  1924,
        2093, 3550, 1728, 4130, 217,  218,  219,  3366, 312,  313,  314,   315,   316,  317,
        318,  319,  320,  5593, 2732, 4935, 4015, 4518, 4268, 384,  385,   386,   387,  2761,
        397,  398,  399,  400,  401,  402,  403,  404,  405,  406,  18816, 18858, 3568, 3576,
        3995, 4004, 1423, 1426, 2257, 2262, 3548, 3556, 1317, 1320, 2708,  2714};
    // The expected list has 68 entries, one for each row of the score table asserted just below.
    EXPECT_EQ(scoresOf([](int i) { return i; }), expected);

    const auto &table = exam::scoreTable();
    ASSERT_EQ(table.size(), 68u);
    struct Label {
        size_t index;
        exam::Box box;
        const char *text;
    } labels[] = {
        {0, exam::Box::Anxiety, "State Anxiety (20-80):"},
        {4, exam::Box::Anxiety, "          Suicide (0-4):               "},
        {5, exam::Box::Anxiety, "Social Des (0-33): "},
        {6, exam::Box::Worry, "Worry Total (0-120):  "},
        {13, exam::Box::Social, "Distress in social situations(0-64):   "},
        {20, exam::Box::Social,
         "Duration of social anxieties (0-less that 3 months, 2:  More than 3 years):  "},
        {21, exam::Box::Trauma, "Number of traumatic events (0-11): "},
        {32, exam::Box::Trauma, "Interference (0-8):  "},
        {33, exam::Box::Panic, "Physical sensations during panic attacks (0-54): "},
        {52, exam::Box::Obsessive, "Total Freqarray[uency(0-168): "},
        {53, exam::Box::Obsessive, "Total Distress (0-168):      "},
    };
    // Spot-checks eleven of the 68 rows. Each label, trailing spaces included, and the box it is
    // grouped under must match exactly.
    for (const Label &l : labels) {
        EXPECT_EQ(table[l.index].label, QString::fromUtf8(l.text)) << l.index;
        EXPECT_EQ(table[l.index].box, l.box) << l.index;
    }
}

class ExamReadTest : public test::StudyTest {
  protected:
    // Opens the main study file with the database password, reading only the "items" and "items2"
    // tables.
    exam::ExamFile read() {
        return exam::readExamFile(home.file(db::kMainFile), db::databasePassword(), {"items", "items2"});
    }
};

TEST_F(ExamReadTest, MissingTablesAndValuesThatAreNotNumbers) {
    // No record in either table: every item -9.
    const exam::ItemRead none = exam::readItems({}, {});
    // Two empty sources still read successfully; the gaps are not treated as an error.
    ASSERT_TRUE(none.ok());
    const std::vector<int> scores = exam::computeScores(none.q);
    EXPECT_EQ(scores[0], 50);   // state anxiety: ten items less ten items
    // Sixteen items at -9 each give 16 × -9 = -144.
    EXPECT_EQ(scores[2], -144); // anxiety sensitivity: 16 items
    EXPECT_EQ(scores[41], -54); // 8 items less one, plus 9

    // One record per table for sid 7. In "items2", q301 holds 1.4 and q305 holds the text 'often',
    // so this read must fail and name the record, table, column and value.
    ASSERT_TRUE(db.exec("INSERT INTO items (sid, q1, Q197, Q206) VALUES (7, 2, 3, 4);"
                        "INSERT INTO items2 (sid, q301, q494, q305) VALUES (7, 1.4, 2, 'often')"));
    exam::ExamFile file = read();
    ASSERT_TRUE(file.ok()) << file.error.toStdString();
    // Each source is a table paired with a record index, here record 0 of both tables.
    const exam::ItemRead bad = exam::readItems({file.table("items"), 0}, {file.table("items2"), 0});
    EXPECT_EQ(bad.error, "Record 1 of \"items2\": q305 holds \"often\", which is not a number.");

    // Setting q305 to NULL removes the only value that is not a number. A NULL then reads like an
    // unanswered item.
    ASSERT_TRUE(db.exec("UPDATE items2 SET q305 = NULL"));
    file = read();
    const exam::ItemRead q = exam::readItems({file.table("items"), 0}, {file.table("items2"), 0});
    ASSERT_TRUE(q.ok()) << q.error.toStdString();
    // By name, whatever the column order ("items" stores Q206 before Q197).
    EXPECT_EQ(q.q[1], 2);
    EXPECT_EQ(q.q[197], 3);
    EXPECT_EQ(q.q[206], 4);
    // A column with no value in an existing record reads as 0, not as kMissing.
    EXPECT_EQ(q.q[2], 0); // no answer
    // The stored 1.4 comes back as the whole number 1.
    EXPECT_EQ(q.q[301], 1);
    EXPECT_EQ(q.q[494], 2);
    // A table that has no record: its items are missing.
    const exam::ItemRead first = exam::readItems({file.table("items"), 0}, {file.table("items2"), 5});
    // Record 5 of a one-record table does not exist, so every item of that table is kMissing.
    EXPECT_EQ(first.q[301], exam::kMissing);
}

class SeefTest : public test::TaskTest {
  protected:
    // Answers the page's bank of items 1-413 (q1-Q219 and q301-q494): each item's
    // answer is its number modulo 5.
    void answerWholeBank() {
        // Items 1-219 go under qid 1 and the remaining 194 under qid 2, each offering six choices
        // 0 to 5.
        auto newq = openTable("newq");
        for (int n = 1; n <= 413; ++n) {
            ASSERT_TRUE(newq->append());
            newq->fieldByName("qid").setInteger(n <= 219 ? 1 : 2);
            newq->fieldByName("qnum").setInteger(n);
            newq->fieldByName("qinst").setString("Answer each item.");
            newq->fieldByName("qitem").setString(QStringLiteral("Item %1").arg(n));
            newq->fieldByName("qopt").setString("0\n1\n2\n3\n4\n5");
            ASSERT_TRUE(newq->post());
        }
        newq->close();
        lessons->show();
        // The start button is found by its object name. A null here means the lessons form did not
        // create it.
        auto *b = lessons->findChild<QPushButton *>("StartBeforeyoubeginpleaseanswerthesequestions");
        ASSERT_NE(b, nullptr);
        click(b);
        ASSERT_TRUE(question->isVisible());
        click(question->BeginB);
        // Items must come up strictly in order, 1 to 413. Item 7, for example, gets choice 7 % 5 =
        // 2.
        for (int n = 1; n <= 413; ++n) {
            ASSERT_EQ(question->walk().itemNumber(), n);
            runFor(800);
            question->choiceButton(n % 5)->click();
        }
        // Once the last item is answered, the Thanks form is showing.
        ASSERT_TRUE(Thanks->isVisible());
    }
    // A copy of the study file as it is now, for examining.
    QString copyStudy(const QString &name) {
        // TRUNCATE checkpoints the write-ahead log into the main file before copying. Without it
        // the copy could miss answers still held in the -wal file.
        EXPECT_TRUE(DBform->ABSDatabase1->exec("PRAGMA wal_checkpoint(TRUNCATE)"));
        QDir().mkpath(home.file("exam"));
        const QString to = home.file("exam/" + name);
        EXPECT_TRUE(QFile::copy(home.file(db::kMainFile), to));
        return to;
    }
    // An empty edit becomes INT32_MIN, so a blank field can never be taken for a real score of 0.
    std::vector<int> shown() const {
        std::vector<int> values;
        for (QLineEdit *e : seef->ScoreEdits)
            values.push_back(e->text().isEmpty() ? INT32_MIN : e->text().toInt());
        return values;
    }
    // Queues the path as the answer to the next file dialog, then clicks Open.
    void open(const QString &path) {
        dialogs.push(ui::Answer::withText(path));
        click(seef->OpenB);
    }
};

TEST_F(SeefTest, AnswersFromTheAssessmentPageGiveEveryScoreAndTheFileStaysAsItWas) {
    answerWholeBank();
    const QString file = copyStudy("participant.abs");
    // The digest taken before examining is compared at the end to prove the file was left byte for
    // byte as it was.
    const QByteArray before = sha256(file);
    lessons->show();
    lessons->findChild<QPushButton *>("SetupExaminedata")->click();
    ASSERT_TRUE(seef->isVisible());
    open(file);
    // Only the file dialog may appear; any error message would add a second entry.
    ASSERT_EQ(dialogs.log().size(), 1u) << dialogs.texts().join("; ").toStdString();
    EXPECT_EQ(seef->SidL->text(), "sid: 12345678");
    EXPECT_EQ(seef->SidaL->text(), "sida: ABC");
    const std::vector<int> expected = {66, 47, 31, 45, 0,  3,  60, 12, 8, 6,  7, 13, 14, 29, 23, 40, 18,
                                       40, 2,  3,  4,  20, 1,  2,  3,  4, 0,  1, 2,  3,  4,  31, 19, 26,
                                       24, 21, 22, 3,  4,  0,  1,  24, 1, 2,  3, 4,  0,  1,  2,  3,  4,
                                       0,  84, 86, 15, 23, 21, 20, 5,  8, 12, 7, 15, 13, 4,  7,  12, 8};
    // All 68 scores, worked out from the answers given on the assessment page.
    EXPECT_EQ(shown(), expected);

    // The running program's study stays in use while the other file is examined.
    EXPECT_EQ(DBform->ABSDatabase1->fileName(), home.file(db::kMainFile));
    EXPECT_TRUE(DBform->ABSDatabase1->isConnected());
    // The main study still holds its single "items" record.
    EXPECT_EQ(openTable("items")->recordCount(), 1);

    // "Save as dbase": the tables as comma-separated text; a cancelled save writes nothing.
    dialogs.push(ui::Answer::cancel());
    click(seef->SaveDbaseB);
    // After a cancelled save, no .csv file exists in the folder.
    EXPECT_TRUE(QDir(home.file("exam")).entryList({"*.csv"}).isEmpty());
    dialogs.push(ui::Answer::withText(home.file("exam/scores.csv")));
    click(seef->SaveDbaseB);
    QFile csv(home.file("exam/scores.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    // A header plus one data row, matching the single "items" record.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("ID,sid,sida,session,tdate,edate,veskver,q1,q2,"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(",12345678,ABC,1,")) << lines[1].toStdString();
    // The other tables are saved beside the chosen file, under its base name followed by "_" and
    // the table name.
    for (const char *beside : {"scores_items2.csv", "scores_items3.csv", "scores_assess.csv"})
        EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("exam/") + beside))) << beside;

    seef->close();
    EXPECT_TRUE(lessons->isVisible());
    // Besides the unchanged digest, no -wal or -shm file may remain beside the examined file.
    EXPECT_EQ(sha256(file), before);
    EXPECT_FALSE(QFile::exists(file + "-wal"));
    EXPECT_FALSE(QFile::exists(file + "-shm"));
}

TEST_F(SeefTest, AnEmptyItems2GivesMissingValuesAndRecordsStepOnTheirOwn) {
    // The file of a participant who answered only the first block, and a second "items" row.
    db::Database other;
    QDir().mkpath(home.file("exam"));
    const QString file = home.file("exam/first-block.abs");
    QString error;
    QDir().mkpath(home.file("exam/made"));
    // A fresh study is made in its own folder and its veskdb.abs is renamed to the target name, so
    // the study set up by the fixture is not touched.
    ASSERT_TRUE(db::createStudy(home.file("exam/made"), &error)) << error.toStdString();
    ASSERT_TRUE(QFile::rename(home.file("exam/made/veskdb.abs"), file));
    other.setFileName(file);
    other.setPassword(db::databasePassword());
    ASSERT_TRUE(other.connect());
    QStringList columns, values;
    for (int i = 1; i <= 219; ++i) {
        columns << QStringLiteral("q%1").arg(i);
        values << QString::number(i % 5);
    }
    // Record 101 answers q1-q219 with i % 5, record 102 answers only q1 = 4, and "assess" gets a
    // single row. "items2" stays empty.
    ASSERT_TRUE(other.exec(QStringLiteral("INSERT INTO items (sid, sida, %1) VALUES (101, 'XYZ', %2);"
                                          "INSERT INTO items (sid, sida, q1) VALUES (102, 'XYZ', 4);"
                                          "INSERT INTO assess (sid, faces) VALUES (101, '1,2,3')")
                               .arg(columns.join(','), values.join(','))));
    // Disconnects so the form is the only one holding the file when it opens it.
    other.disconnect();

    lessons->show();
    hub::showForm("seef", nullptr);
    open(file);
    EXPECT_EQ(seef->SidL->text(), "sid: 101");
    EXPECT_EQ(seef->ExpMemo->toPlainText(), "1,2,3");
    const std::vector<int> missing = {
        66,  47,   31,   45,  0,   3,   60,  12,  8,   6,   7,   13,  14,  29,  23,   40,  18,
        40,  2,    3,    4,   -99, -9,  -9,  -9,  -9,  -9,  -9,  -9,  -9,  -9,  -153, -72, -126,
        -99, -108, -99,  -9,  -9,  -9,  -9,  -54, -9,  -9,  -9,  -9,  -9,  -9,  -9,   -9,  -9,
        -9,  -378, -378, -72, -72, -81, -81, -27, -27, -45, -45, -72, -72, -27, -27,  -54, -54};
    // With "items2" empty its items are all -9, so the second-block scores come out as multiples
    // of -9. For example, -153 = 17 × -9.
    EXPECT_EQ(shown(), missing);

    click(seef->NextB);
    EXPECT_EQ(seef->SidL->text(), "sid: 102");
    EXPECT_EQ(shown()[0], 50 - 4); // q1 takes away; every other item of "items" is 0
    EXPECT_EQ(shown()[21], -99);
    EXPECT_EQ(seef->ExpMemo->toPlainText(), "1,2,3"); // "assess" stays on its only row
    // Stepping back to record 101 shows the same scores, so each step recomputes from that
    // record's rows.
    click(seef->PriorB);
    EXPECT_EQ(seef->SidL->text(), "sid: 101");
    EXPECT_EQ(shown(), missing);
    EXPECT_EQ(seef->ExpMemo->toPlainText(), "1,2,3");

    // The "Exp data" text of the current "assess" row.
    const QString expFile = home.file("exam/exp.txt");
    dialogs.push(ui::Answer::withText(expFile));
    // Writes the "assess" row's text exactly as stored, with nothing added.
    click(seef->SaveExpB);
    QFile exp(expFile);
    ASSERT_TRUE(exp.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(exp.readAll()), "1,2,3");
}

TEST_F(SeefTest, AFileWithAnotherKeyGetsAClearMessage) {
    const QString file = home.file("foreign.abs");
    {
        // The scope closes this connection before the file is hashed and opened by the form.
        db::Database foreign;
        foreign.setFileName(file);
        foreign.setPassword("another study's key");
        ASSERT_TRUE(foreign.connect(true));
        ASSERT_TRUE(foreign.exec("CREATE TABLE items (sid INTEGER)"));
    }
    const QByteArray before = sha256(file);
    hub::showForm("seef", nullptr);
    open(file);
    // The first entry answers the file dialog; the second is the error message.
    ASSERT_EQ(dialogs.texts().size(), 2); // the file dialog, then one message
    EXPECT_TRUE(dialogs.texts().last().startsWith("The file " + file + " cannot be examined: "))
        << dialogs.texts().last().toStdString();
    EXPECT_TRUE(dialogs.texts().last().contains("wrong password")) << dialogs.texts().last().toStdString();
    // After a failed open nothing counts as opened, the scores stay blank, the file is unchanged
    // and the main study is still connected.
    EXPECT_TRUE(seef->openedFile().isEmpty());
    EXPECT_TRUE(seef->ScoreEdits[0]->text().isEmpty());
    EXPECT_EQ(sha256(file), before);
    EXPECT_TRUE(DBform->ABSDatabase1->isConnected());
}
