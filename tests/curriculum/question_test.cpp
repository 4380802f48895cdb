// The assessment page: the bank checked and walked (columns, skips, offered items,
// questionnaire changes, progress, stamps), and the page driven from the hub's
// button through a whole bank in virtual time.
#include "app/forms.h"
#include "app/session.h"
#include "curriculum/instform.h"
#include "curriculum/lessons.h"
#include "curriculum/question.h"
#include "curriculum/questionbank.h"
#include "curriculum/thanks.h"
#include "data/demostudy.h"
#include "support/taskfixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::assessment;

namespace {

// Builds one bank row whose choices are named from "choice 1" upward. The instructions and text
// carry qid and qnum so rows can be told apart. The default of six choices lets callers pick index
// 5, the sixth, which is the choice the skip items react to.
BankItem item(int row, int qid, int qnum, int choices = 6) {
    BankItem i;
    i.row = row;
    i.qid = qid;
    i.qnum = qnum;
    i.instructions = QStringLiteral("Instructions %1").arg(qid);
    i.text = QStringLiteral("Item %1").arg(qnum);
    for (int c = 0; c < choices; ++c)
        i.choices << QStringLiteral("choice %1").arg(c + 1);
    return i;
}

// A bank of rows with these item numbers; the questionnaire changes where listed.
std::vector<BankItem> bankOf(const std::vector<std::pair<int, int>> &qidAndItem) {
    // Rows are numbered from 1 in the order given, matching the bank's own row field.
    std::vector<BankItem> bank;
    for (const auto &[qid, qnum] : qidAndItem)
        bank.push_back(item(static_cast<int>(bank.size()) + 1, qid, qnum));
    return bank;
}

} // namespace

// Items map onto three answer tables. Numbers 1 to 150 use "q" plus the number and 151 to 219 use
// a capital "Q". From 220 on, the column is the number plus 81: 220 gives q301 in Items2, 419
// gives q500, 420 starts Items3 at q501 and 619 ends it at q700. Anything outside 1 to 619 has no
// column.
TEST(AssessmentColumns, ItemNumbersMapToTheirTableAndColumn) {
    struct Case {
        int item;
        std::optional<ItemColumn> column;
    } cases[] = {
        {1, ItemColumn{Block::Items, "q1"}},
        {150, ItemColumn{Block::Items, "q150"}},
        {151, ItemColumn{Block::Items, "Q151"}},
        {219, ItemColumn{Block::Items, "Q219"}},
        {220, ItemColumn{Block::Items2, "q301"}},
        {419, ItemColumn{Block::Items2, "q500"}},
        {420, ItemColumn{Block::Items3, "q501"}},
        {619, ItemColumn{Block::Items3, "q700"}},
        {0, std::nullopt},
        {-3, std::nullopt},
        {620, std::nullopt},
        {5000, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(columnOf(c.item), c.column) << c.item;
}

// Each error names the 1-based row and the field, and a failing bank returns no items. "2.0"
// counts as a whole number, "2.5" does not, and a qid made only of a space counts as empty.
TEST(AssessmentBank, RowsAreCheckedAndBadOnesNamed) {
    // The choices end in CRLF breaks with a trailing one, and the split below turns them into
    // exactly three choices with no empty tail.
    const BankRow good{"1", "1", "inst", "text", "Never\r\nSometimes\r\nOften\r\n"};
    struct Case {
        std::vector<BankRow> rows;
        QString error;
    } cases[] = {
        {{good, {"1", "2.0", "i", "t", "a\nb"}}, ""},
        {{good, {"1", "", "i", "t", "a"}},
         "Question bank (\"newq\") row 2: the item number (qnum) is empty."},
        {{good, good, {"x1", "3", "i", "t", "a"}},
         "Question bank (\"newq\") row 3: the questionnaire number (qid) \"x1\" is not a whole number."},
        {{{" ", "1", "i", "t", "a"}},
         "Question bank (\"newq\") row 1: the questionnaire number (qid) is empty."},
        {{good, {"2", "2.5", "i", "t", "a"}},
         "Question bank (\"newq\") row 2: the item number (qnum) \"2.5\" is not a whole number."},
        {{good, {"9", "620", "i", "t", "a"}},
         "Question bank (\"newq\") row 2: item number 620 has no answer column (items are numbered 1 to "
         "619)."},
        {{good, {"9", "0", "i", "t", "a"}},
         "Question bank (\"newq\") row 2: item number 0 has no answer column (items are numbered 1 to 619)."},
        {{}, "The question bank (\"newq\") holds no items."},
    };
    // Items are expected only when there is no error. Otherwise the count must be zero, even
    // though the earlier rows were good.
    for (const Case &c : cases) {
        const BankLoad load = checkBank(c.rows);
        EXPECT_EQ(load.error, c.error);
        EXPECT_EQ(load.items.size(), c.error.isEmpty() ? c.rows.size() : 0u) << c.error.toStdString();
    }
    const BankLoad load = checkBank({good});
    ASSERT_TRUE(load.ok());
    EXPECT_EQ(load.items[0].choices, QStringList({"Never", "Sometimes", "Often"}));
    EXPECT_EQ(load.items[0].row, 1);
}

// One walk through a bank that crosses every block, takes both skips and
// changes questionnaire four times.
TEST(AssessmentWalk, AnswersSkipsStampsAndProgressOverAWholeBank) {
    // The bank has 42 rows: the five listed here, 232 to 264 as the rows to be skipped, and four
    // more.
    std::vector<std::pair<int, int>> rows = {{1, 1}, {1, 2}, {2, 219}, {2, 220}, {3, 231}};
    for (int n = 232; n <= 264; ++n)
        rows.push_back({3, n}); // skipped after 231 with its sixth choice
    rows.push_back({4, 265});
    rows.push_back({4, 266});
    rows.push_back({5, 420});
    rows.push_back({5, 421});
    QuestionWalk walk(bankOf(rows));
    ASSERT_EQ(walk.count(), 42);
    EXPECT_EQ(walk.progress(), 0);
    // Five questionnaire numbers appear, so the maximum is five steps. The expected values below
    // rise by 4, one kProgressStep, each time the next item belongs to a new questionnaire, and
    // they reach 20 when the bank ends.
    EXPECT_EQ(walk.progressMaximum(), 5 * kProgressStep);
    ASSERT_TRUE(walk.begin());

    // note is whether the note for a new questionnaire shows at the next item, and progress is the
    // bar value after the answer.
    struct Step {
        int choice;
        ItemColumn column;
        std::vector<DateStamp> stamps;
        int skipped;
        int nextItem; // 0: finished
        bool note;
        int progress;
    } steps[] = {
        {2, {Block::Items, "q1"}, {}, 0, 2, false, 0},
        {0, {Block::Items, "q2"}, {}, 0, 219, true, 4},
        {3, {Block::Items, "Q219"}, {}, 0, 220, false, 4},
        {1, {Block::Items2, "q301"}, {{Block::Items, "edate"}, {Block::Items2, "tdate"}}, 0, 231, true, 8},
        {5, {Block::Items2, "q312"}, {}, 33, 265, true, 12},
        {4, {Block::Items2, "q346"}, {}, 0, 266, false, 12}, // fifth choice: no skip
        {5, {Block::Items2, "q347"}, {}, 0, 420, true, 16},
        {0,
         {Block::Items3, "q501"},
         {{Block::Items2, "edate"}, {Block::Items3, "tdate"}, {Block::Items3, "edate"}},
         0,
         421,
         false,
         16},
        {2, {Block::Items3, "q502"}, {{Block::Items3, "edate"}}, 0, 0, false, 20},
    };
    // Item 220 is the first Items2 item, so answering it stamps the end date of Items and the
    // start date of Items2. Item 231 with choice 5 stores q312 (231 + 81) and skips 33 rows, 232
    // to 264, landing on 265. Item 420 opens Items3 and stamps the end of Items2 and both dates of
    // Items3. The last answer stamps the end of Items3 again.
    for (const Step &s : steps) {
        SCOPED_TRACE(s.column.column.toStdString());
        const AnswerStep a = walk.answer(s.choice);
        ASSERT_TRUE(a.store.has_value());
        EXPECT_EQ(*a.store, s.column);
        EXPECT_EQ(a.value, s.choice);
        EXPECT_EQ(a.stamps, s.stamps);
        EXPECT_EQ(a.skipped, s.skipped);
        EXPECT_EQ(a.finished, s.nextItem == 0);
        if (s.nextItem) {
            EXPECT_EQ(walk.itemNumber(), s.nextItem);
            EXPECT_EQ(walk.noteShown(), s.note);
        }
        EXPECT_EQ(walk.progress(), s.progress);
    }
    EXPECT_TRUE(walk.finished());
    EXPECT_FALSE(walk.answer(0).store.has_value()); // nothing after the end
}

TEST(AssessmentWalk, ASkipPastTheEndEndsTheBankWithItsLastAnswerStored) {
    QuestionWalk walk(bankOf({{1, 264}, {1, 265}, {1, 266}, {1, 267}}));
    ASSERT_TRUE(walk.begin());
    walk.answer(1);
    const AnswerStep a = walk.answer(5); // item 265, sixth choice: 70 rows on, past the end
    // The answer that set off the skip is still returned for storing, and finishing stamps only
    // the end date of its own block.
    ASSERT_TRUE(a.store.has_value());
    EXPECT_EQ(a.store->column, "q346");
    EXPECT_EQ(a.skipped, 70);
    EXPECT_TRUE(a.finished);
    EXPECT_EQ(a.stamps, (std::vector<DateStamp>{{Block::Items2, "edate"}}));
}

// With one row, the first answer is also the last, so it stores q1 and stamps only the end date of
// Items.
TEST(AssessmentWalk, OneRowBankStoresItsOnlyAnswerAndEnds) {
    QuestionWalk walk(bankOf({{1, 1}}));
    ASSERT_TRUE(walk.begin());
    const AnswerStep a = walk.answer(3);
    ASSERT_TRUE(a.store.has_value());
    EXPECT_EQ(a.store->column, "q1");
    EXPECT_EQ(a.value, 3);
    EXPECT_TRUE(a.finished);
    EXPECT_EQ(a.stamps, (std::vector<DateStamp>{{Block::Items, "edate"}}));
}

// setOffered takes 1-based positions, and positions 1, 3 and 4 are turned off here. After that,
// next and previous move only between positions 2 and 5. The note shows at 5 because its qid
// differs from the qid at position 2.
TEST(AssessmentWalk, ItemsNotOfferedAreNeverShownOrStored) {
    QuestionWalk walk(bankOf({{1, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}));
    walk.setOffered(1, false);
    walk.setOffered(3, false);
    walk.setOffered(4, false);
    EXPECT_FALSE(walk.begin()); // moved on to the first offered item, to be started by the next press
    EXPECT_EQ(walk.position(), 2);
    ASSERT_TRUE(walk.begin());
    EXPECT_EQ(walk.answer(0).store->column, "q2");
    EXPECT_EQ(walk.position(), 5); // 3 and 4 passed over
    EXPECT_TRUE(walk.noteShown());
    EXPECT_TRUE(walk.previous());
    EXPECT_EQ(walk.position(), 2);
    EXPECT_FALSE(walk.previous()); // position 1 is not offered either
    EXPECT_TRUE(walk.next());
    EXPECT_EQ(walk.position(), 5);
    EXPECT_FALSE(walk.next());
    EXPECT_TRUE(walk.answer(1).finished);

    // When nothing is offered, begin fails yet finished() is true, so the page is free to end.
    QuestionWalk none(bankOf({{1, 1}, {1, 2}}));
    none.setOffered(1, false);
    none.setOffered(2, false);
    EXPECT_FALSE(none.begin());
    EXPECT_TRUE(none.finished()); // nothing to offer: the page can end
}

// next() and previous() work before begin() and store nothing, and each move recomputes the note
// and progress for where it lands. Going back from qid 2 to qid 1 shows the note again, and
// progress falls from one step to 0.
TEST(AssessmentWalk, MovingAroundStoresNothingAndRefreshesTheNote) {
    QuestionWalk walk(bankOf({{1, 1}, {1, 2}, {2, 3}}));
    EXPECT_FALSE(walk.previous());
    EXPECT_TRUE(walk.next());
    EXPECT_FALSE(walk.noteShown());
    EXPECT_TRUE(walk.next());
    EXPECT_TRUE(walk.noteShown());
    EXPECT_EQ(walk.questionnaire(), 2);
    EXPECT_EQ(walk.progress(), kProgressStep);
    EXPECT_FALSE(walk.next());
    EXPECT_TRUE(walk.previous());
    EXPECT_TRUE(walk.noteShown()); // back in the first questionnaire
    EXPECT_EQ(walk.questionnaire(), 1);
    EXPECT_EQ(walk.progress(), 0);
}

// ---- The page, end to end -------------------------------------------------

class QuestionTest : public test::TaskTest {
  protected:
    // Counting Show events on Thanks lets a test check that the thanks form appeared exactly once.
    // The filter is removed before the base TearDown runs.
    void SetUp() override {
        TaskTest::SetUp();
        Thanks->installEventFilter(&thanksShown);
    }
    void TearDown() override {
        Thanks->removeEventFilter(&thanksShown);
        TaskTest::TearDown();
    }

    // A qnum of 0 writes an empty qnum, which the bank check rejects. The default choices give six
    // buttons.
    void addItem(int qid, int qnum,
                 const QString &choices = "None\nA little\nSome\nMuch\nVery much\nExtreme") {
        auto newq = openTable("newq");
        ASSERT_TRUE(newq->append());
        newq->fieldByName("qid").setString(QString::number(qid));
        newq->fieldByName("qnum").setString(qnum ? QString::number(qnum) : QString());
        newq->fieldByName("qinst").setString(QStringLiteral("Questionnaire %1: read carefully.").arg(qid));
        newq->fieldByName("qitem").setString(QStringLiteral("Item number %1?").arg(qnum));
        newq->fieldByName("qopt").setString(choices);
        ASSERT_TRUE(newq->post());
    }
    // Stamps take the session's fixedNow, so setting it fixes the dates the page writes.
    void at(const QString &when) {
        Session s = session();
        s.fixedNow = QDateTime::fromString(when, "yyyy-MM-dd hh:mm:ss");
        setSession(s);
    }
    // What the hub's "Before you begin please answer these questions" does.
    void openFromHub() {
        lessons->show();
        auto *b = lessons->findChild<QPushButton *>("StartBeforeyoubeginpleaseanswerthesequestions");
        ASSERT_NE(b, nullptr);
        click(b);
    }
    // afterMs of the fixture's virtual time passes before each answer.
    void choose(int choice, double afterMs = 1000) {
        QRadioButton *b = question->choiceButton(choice);
        ASSERT_NE(b, nullptr) << "no choice " << choice;
        runFor(afterMs);
        b->click(); // as a press on its text does
    }
    // The newest answer row of a table.
    std::unique_ptr<db::Dataset> answerRow(const char *table) {
        // last() puts the dataset on the newest row, which is the one written by the current
        // showing.
        auto t = openTable(QLatin1String(table));
        t->last();
        return t;
    }

    struct ShowCounter : QObject {
        int shows = 0;
        // Returning false lets every event go on to Thanks, so only the count is recorded.
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::Show) ++shows;
            return false;
        }
    } thanksShown;
};

TEST_F(QuestionTest, HubOpensThePageThatStoresEveryAnswerStampsAndEndsWithOneThanks) {
    // Three questionnaires: items 1-2, 219-220 across "items" and "items2", 231 with
    // its skip of 33 rows, then 265 and 420-421 in "items3".
    addItem(1, 1);
    addItem(1, 2);
    addItem(2, 219);
    addItem(2, 220);
    addItem(2, 231);
    for (int n = 232; n <= 264; ++n)
        addItem(2, n);
    addItem(3, 265);
    addItem(3, 420);
    addItem(3, 421);

    // Opening the page adds one row to each answer table, each with the open time as tdate and no
    // edate. Dates are written day first, so 2 March shows as 02/03/2026.
    at("2026-03-02 10:00:00");
    openFromHub();
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(question));
    EXPECT_FALSE(lessons->isVisible());
    EXPECT_EQ(question->StartTimeL->text(), "Start Time:     0:0");
    EXPECT_EQ(question->InstM->toPlainText(), "Questionnaire 1: read carefully.");
    EXPECT_TRUE(question->BeginB->isVisible());
    EXPECT_FALSE(question->RadioGroup1->isVisible());
    EXPECT_EQ(question->ProgressBar1->value(), 0);
    // Three questionnaires give a maximum of three steps.
    EXPECT_EQ(question->ProgressBar1->maximum(), 3 * kProgressStep);
    for (const char *t : {"items", "items2", "items3"}) {
        auto row = answerRow(t);
        ASSERT_EQ(row->recordCount(), 1) << t;
        EXPECT_EQ(row->fieldByName("sid").asInteger(), 12345678) << t;
        EXPECT_EQ(row->fieldByName("sida").asString(), "ABC") << t;
        EXPECT_EQ(row->fieldByName("session").asInteger(), 1) << t;
        EXPECT_EQ(row->fieldByName("veskver").asFloat(), 15.56) << t;
        EXPECT_EQ(row->fieldByName("tdate").asString(), "02/03/2026 10:00:00") << t;
        EXPECT_TRUE(row->fieldByName("edate").isNull()) << t;
    }

    const double before = clock->nowMs();
    // BeginB waits at least kBeginWaitMs of virtual time. With six choices the buttons run from
    // index 0 to 5, so index 6 is null.
    click(question->BeginB);
    EXPECT_GE(clock->nowMs() - before, kBeginWaitMs); // the pause after "Press to Begin"
    EXPECT_FALSE(question->BeginB->isVisible());
    EXPECT_TRUE(question->RadioGroup1->isVisible());
    EXPECT_EQ(question->ItemL->text(), "Item number 1?");
    EXPECT_EQ(question->choiceButton(5)->text(), "Extreme");
    EXPECT_EQ(question->choiceButton(6), nullptr);

    struct Answer {
        const char *when;
        int choice;
        const char *nextItem; // "" at the end
        bool note;
        int progress;
    } answers[] = {
        {"10:00:05", 2, "Item number 2?", false, 0},
        {"10:00:10", 0, "Item number 219?", true, 4},
        {"10:00:15", 4, "Item number 220?", false, 4},
        {"10:01:00", 1, "Item number 231?", false, 4}, // 220: "items" ends, "items2" starts
        {"10:01:05", 5, "Item number 265?", true, 8},  // sixth choice of 231: 33 rows skipped
        {"10:01:10", 3, "Item number 420?", false, 8},
        {"10:02:00", 2, "Item number 421?", false, 8}, // 420: "items2" ends, "items3" starts
        {"10:03:00", 1, "", false, 12},
    };
    // Each answer time becomes the stamp time. Answering 220 at 10:01:00 ends items and stamps
    // tdate in items2 again. Answering 420 at 10:02:00 ends items2 and starts items3, and the last
    // answer at 10:03:00 ends items3. Button 0 being unchecked shows the group is cleared for each
    // new item.
    for (const Answer &a : answers) {
        SCOPED_TRACE(a.when);
        at(QStringLiteral("2026-03-02 ") + a.when);
        choose(a.choice);
        if (*a.nextItem) {
            EXPECT_EQ(question->ItemL->text(), a.nextItem);
            EXPECT_EQ(question->NoteL->isVisible(), a.note);
            EXPECT_EQ(question->choiceButton(0)->isChecked(), false);
        }
        EXPECT_EQ(question->ProgressBar1->value(), a.progress);
    }
    EXPECT_EQ(question->InstM->toPlainText(), "Questionnaire 3: read carefully.");
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    EXPECT_FALSE(question->isVisible());
    EXPECT_EQ(thanksShown.shows, 1);

    // Only q-named columns that hold a value are gathered. items needs a case-insensitive test
    // because items 151 to 219 use a capital Q.
    auto items = answerRow("items");
    std::map<QString, qint64> stored;
    for (const QString &c : items->fieldNames())
        if (c.startsWith('q', Qt::CaseInsensitive) && !items->fieldByName(c).isNull())
            stored[c] = items->fieldByName(c).asInteger();
    EXPECT_EQ(stored, (std::map<QString, qint64>{{"q1", 2}, {"q2", 0}, {"Q219", 4}}));
    EXPECT_EQ(items->fieldByName("edate").asString(), "02/03/2026 10:01:00");
    EXPECT_EQ(items->fieldByName("tdate").asString(), "02/03/2026 10:00:00");

    // The skipped items 232 to 264 leave q313 to q345 empty, so only three columns hold values.
    auto items2 = answerRow("items2");
    stored.clear();
    for (const QString &c : items2->fieldNames())
        if (c.startsWith('q') && !items2->fieldByName(c).isNull())
            stored[c] = items2->fieldByName(c).asInteger();
    EXPECT_EQ(stored, (std::map<QString, qint64>{{"q301", 1}, {"q312", 5}, {"q346", 3}}));
    EXPECT_EQ(items2->fieldByName("tdate").asString(), "02/03/2026 10:01:00");
    EXPECT_EQ(items2->fieldByName("edate").asString(), "02/03/2026 10:02:00");

    auto items3 = answerRow("items3");
    stored.clear();
    for (const QString &c : items3->fieldNames())
        if (c.startsWith('q') && !items3->fieldByName(c).isNull())
            stored[c] = items3->fieldByName(c).asInteger();
    EXPECT_EQ(stored, (std::map<QString, qint64>{{"q501", 2}, {"q502", 1}}));
    EXPECT_EQ(items3->fieldByName("tdate").asString(), "02/03/2026 10:02:00");
    EXPECT_EQ(items3->fieldByName("edate").asString(), "02/03/2026 10:03:00");
    // No message was shown at any point in the whole run.
    EXPECT_TRUE(dialogs.log().empty());
}

TEST_F(QuestionTest, DropDownNavigationAndAnEarlyCloseLeaveNoEndDate) {
    addItem(1, 1);
    addItem(1, 2);
    addItem(2, 3);
    addItem(2, 4);
    at("2026-03-02 09:30:00");
    openFromHub();
    click(question->BeginB);
    // The hidden drop-down stores as the choice group does.
    ASSERT_EQ(question->ChoiceCB->count(), 6);
    Q_EMIT question->ChoiceCB->activated(4);
    EXPECT_EQ(question->ItemL->text(), "Item number 2?");
    // Looking ahead and back stores nothing.
    click(question->NextB);
    EXPECT_EQ(question->ItemL->text(), "Item number 3?");
    EXPECT_TRUE(question->NoteL->isVisible());
    EXPECT_EQ(question->InstM->toPlainText(), "Questionnaire 2: read carefully.");
    // Item 2 is answered only after the return, with 1, and q3 for item 3 is never written.
    click(question->PreviousB);
    EXPECT_EQ(question->ItemL->text(), "Item number 2?");
    choose(1);
    EXPECT_EQ(question->ItemL->text(), "Item number 3?");

    // The instructions form opens over the page, and its OK closes it.
    click(question->InstructionsB);
    EXPECT_TRUE(INSTFORM->isVisible());
    click(INSTFORM->OKBtn);
    EXPECT_FALSE(INSTFORM->isVisible());

    // Closing before the end returns to the hub without Thanks and leaves every edate null.
    // Answers already given stay stored.
    question->close();
    EXPECT_TRUE(lessons->isVisible());
    EXPECT_FALSE(Thanks->isVisible());
    EXPECT_EQ(thanksShown.shows, 0);
    auto items = answerRow("items");
    EXPECT_EQ(items->fieldByName("q1").asInteger(), 4);
    EXPECT_EQ(items->fieldByName("q2").asInteger(), 1);
    EXPECT_TRUE(items->fieldByName("q3").isNull());
    EXPECT_TRUE(items->fieldByName("edate").isNull());
    for (const char *t : {"items2", "items3"})
        EXPECT_TRUE(answerRow(t)->fieldByName("edate").isNull()) << t;

    // A second showing starts a new set of rows from the first item.
    openFromHub();
    // A new row means the answers above stay in the earlier row and are not overwritten.
    EXPECT_EQ(answerRow("items")->recordCount(), 2);
    click(question->BeginB);
    EXPECT_EQ(question->ItemL->text(), "Item number 1?");
}

// The first answer stores 0 in q345 (264 + 81). The sixth choice on 265 goes into q346, 266 is
// skipped so q347 stays null, and edate takes the time of that last answer.
TEST_F(QuestionTest, ASkipPastTheEndStoresTheAnswerAndEndsThePage) {
    addItem(4, 264);
    addItem(4, 265);
    addItem(4, 266);
    at("2026-03-02 11:00:00");
    openFromHub();
    click(question->BeginB);
    choose(0);
    at("2026-03-02 11:00:30");
    choose(5); // item 265, sixth choice: the next 70 rows are skipped, past the end
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    EXPECT_EQ(thanksShown.shows, 1);
    auto items2 = answerRow("items2");
    EXPECT_EQ(items2->fieldByName("q345").asInteger(), 0);
    EXPECT_EQ(items2->fieldByName("q346").asInteger(), 5);
    EXPECT_TRUE(items2->fieldByName("q347").isNull());
    EXPECT_EQ(items2->fieldByName("edate").asString(), "02/03/2026 11:00:30");
}

// The bank is checked before any row is written. The one message names row 2, the hub stays up and
// no answer table gains a row.
TEST_F(QuestionTest, ABadBankRowIsNamedAndNothingIsStored) {
    addItem(1, 1);
    addItem(1, 0); // empty qnum
    openFromHub();
    // Pending events run before the message log is read.
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_EQ(dialogs.texts().front(), "Question bank (\"newq\") row 2: the item number (qnum) is empty.");
    EXPECT_TRUE(lessons->isVisible());
    EXPECT_FALSE(question->isVisible());
    for (const char *t : {"items", "items2", "items3"})
        EXPECT_EQ(openTable(QLatin1String(t))->recordCount(), 0) << t;
}

// The demo study is built from the assets folder, and readBank applies the same checks as above to
// its newq table.
TEST_F(QuestionTest, TheDemoBankIsUsable) {
    const QString dir = home.path() + "/demo";
    QString error;
    ASSERT_TRUE(db::createDemoStudy(dir, QStringLiteral(VESK_SOURCE_DIR "/assets/demo"), &error))
        << error.toStdString();
    db::Database demo;
    demo.setFileName(dir + "/veskdb.abs");
    demo.setPassword(db::databasePassword());
    ASSERT_TRUE(demo.connect());
    db::Dataset newq;
    newq.setDatabase(&demo);
    newq.setTableName("newq");
    const BankLoad bank = readBank(newq);
    ASSERT_TRUE(bank.ok()) << bank.error.toStdString();
    ASSERT_EQ(bank.items.size(), 10u);
    EXPECT_EQ(bank.items.back().qnum, 10);
    EXPECT_EQ(bank.items.back().qid, 3);
    // Every demo item offers at least three choices.
    for (const BankItem &i : bank.items)
        EXPECT_GE(i.choices.size(), 3) << i.qnum;
}
