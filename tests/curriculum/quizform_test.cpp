// The session quiz: the content row by session, verdicts as answers are chosen,
// the answers stored in the participant's "assess" row, and the way back.
#include "curriculum/lessoncontent.h"
#include "curriculum/lessons.h"
#include "curriculum/quizform.h"
#include "curriculum/quizformcore.h"
#include "data/dbform.h"
#include "lessonfiles.h"
#include "markers/radiogroup.h"
#include "support/taskfixture.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace vesk;

TEST(LessonContent, SessionNumbersThatHaveTheirOwnRow) {
    struct Case {
        int cusession;
        bool lessonScreen;
        int sid;
    } cases[] = {{1, false, 1},   {9, false, 9},     {10, false, 1500},   {11, false, 11},
                 {29, false, 29}, {30, false, 1500}, {55, false, 1500},   {55, true, 55},
                 {91, false, 91}, {99, true, 99},    {1503, false, 1500}, {-1, false, 1500}};
    for (const Case &c : cases)
        EXPECT_EQ(lessonrow::contentSid(c.cusession, 150, c.lessonScreen), c.sid) << c.cusession;
}

// The value that counts as right depends on the question: question 3 accepts kYes against a stored
// 0, and question 6 accepts kNo against a stored 1. An empty QVariant, meaning no answer stored,
// is never right, and every verdict text starts with the question number and ")".
TEST(QuizRules, VerdictsAndStoredAnswers) {
    EXPECT_EQ(quiz::verdict(3, quiz::kYes, 0.0), "3) Thats right");
    EXPECT_EQ(quiz::verdict(3, quiz::kNo, 0.0), "3) No try again");
    EXPECT_EQ(quiz::verdict(6, quiz::kNo, 1), "6) Thats right");
    EXPECT_EQ(quiz::verdict(2, quiz::kYes, QVariant()), "2) No try again"); // no answer stored
    // storedAnswer keeps question 1 as the integer 1 or 0 but question 4 as the text "Yes" or
    // "No", so an assess row mixes numbers and strings depending on the question.
    EXPECT_EQ(quiz::storedAnswer(1, quiz::kYes), QVariant(1));
    EXPECT_EQ(quiz::storedAnswer(1, quiz::kNo), QVariant(0));
    EXPECT_EQ(quiz::storedAnswer(4, quiz::kYes), QVariant("Yes"));
    EXPECT_EQ(quiz::storedAnswer(4, quiz::kNo), QVariant("No"));
}

class QuizTest : public test::TaskTest {
  protected:
    // Appends one content row to the VESK table of the fixture's first database. A failed ASSERT
    // here ends only this helper, so the calling test goes on and fails later on the missing
    // content.
    void addContent(int sid, const QString &quizText, const std::array<int, 6> &answers) {
        db::Dataset vesk;
        vesk.setDatabase(DBform->ABSDatabase1);
        vesk.setTableName("VESK");
        ASSERT_TRUE(vesk.open());
        ASSERT_TRUE(vesk.append());
        vesk.fieldByName("sid").setInteger(sid);
        vesk.fieldByName("SQuiz").setString(quizText);
        // Fills Qans1 to Qans6 from answers[0] to answers[5], so the array position is the
        // question number minus one.
        for (int i = 0; i < 6; ++i)
            vesk.fieldByName(QString("Qans%1").arg(i + 1)).setInteger(answers[size_t(i)]);
        ASSERT_TRUE(vesk.post());
    }
    // The question number is 1-based and QuizRG is 0-based. position is the button id inside that
    // question's radio group, such as quiz::kYes or quiz::kNo.
    void choose(int question, int position) {
        Quizform->QuizRG[size_t(question - 1)]->button(position)->click();
    }
};

TEST_F(QuizTest, HubQuizChecksAnswersStoresThemAndReturns) {
    // Two rows are stored: 30030, and 3 for a session that has its own row. The expected memo text
    // below shows that session 1's quiz button reads the 30030 row.
    addContent(30030, "Programme quiz: 1) Is worry a habit?", {0, 1, 0, 1, 1, 0});
    addContent(3, "Session three quiz", {1, 1, 1, 1, 1, 1});
    lessons->show();
    lessons->sessionButtonClick(4, 1); // "Quiz yourself" of session 1: session 30031 has no row of its own
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Quizform));
    EXPECT_EQ(Quizform->QuizMemo->toPlainText(), "Programme quiz: 1) Is worry a habit?");
    // Opening the quiz starts exactly one run row, and the runField checks below read that row.
    EXPECT_EQ(runCount(), 1);

    // Questions are answered out of order, against stored answers of 0 for questions 1, 3 and 6.
    // Only the answered questions get a verdict, so question 2's label stays empty.
    choose(3, quiz::kYes);
    choose(1, quiz::kNo);
    choose(6, quiz::kYes);
    EXPECT_EQ(Quizform->VerdictL[2]->text(), "3) Thats right");
    EXPECT_EQ(Quizform->VerdictL[0]->text(), "1) No try again");
    EXPECT_EQ(Quizform->VerdictL[5]->text(), "6) Thats right");
    EXPECT_TRUE(Quizform->VerdictL[1]->text().isEmpty());

    // ShowAnswersB toggles the answer labels. Question 2, whose stored answer is 1, reads "2) No".
    EXPECT_FALSE(Quizform->AnswerL[1]->isVisible());
    click(Quizform->ShowAnswersB);
    EXPECT_TRUE(Quizform->AnswerL[1]->isVisible());
    EXPECT_EQ(Quizform->AnswerL[1]->text(), "2) No");
    click(Quizform->ShowAnswersB);
    EXPECT_FALSE(Quizform->AnswerL[1]->isVisible());

    // Answers reach the assess row as soon as they are chosen, before Return. Question 1 is stored
    // as the integer 0, questions 3 and 6 as text, and unanswered question 2 as null. The row
    // records session 30031 even though its content came from row 30030, and edate stays null
    // until the quiz is left.
    EXPECT_EQ(runField("QResp1").toInt(), 0);
    EXPECT_EQ(runField("QResp3").toString(), "Yes");
    EXPECT_EQ(runField("QResp6").toString(), "Yes");
    EXPECT_TRUE(runField("QResp2").isNull());
    EXPECT_EQ(runField("session").toInt(), 30031);
    EXPECT_TRUE(runField("edate").isNull());

    // Return shows lessons again, stamps edate, and clears every radio group and verdict, so the
    // next opening starts blank.
    click(Quizform->ReturnB);
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(lessons));
    EXPECT_FALSE(runField("edate").isNull());
    EXPECT_EQ(Quizform->QuizRG[2]->ItemIndex(), -1);
    EXPECT_TRUE(Quizform->VerdictL[2]->text().isEmpty());
}

TEST_F(QuizTest, SessionWithItsOwnRowShowsThatQuizAndClosingEndsTheRow) {
    addContent(30030, "Programme quiz", {0, 0, 0, 0, 0, 0});
    addContent(3, "Session three quiz", {1, 1, 1, 1, 1, 1});
    // cusession is set before lessons is shown and hidden, so that Quizform, shown directly, takes
    // session 3's own row instead of the shared one.
    lessons->cusession = 3;
    lessons->show();
    lessons->hide();
    Quizform->show();
    EXPECT_EQ(Quizform->QuizMemo->toPlainText(), "Session three quiz");
    choose(2, quiz::kNo);
    EXPECT_EQ(Quizform->VerdictL[1]->text(), "2) Thats right");
    // Closing the window acts like Return: lessons becomes visible and edate is written.
    Quizform->close();
    EXPECT_TRUE(lessons->isVisible());
    EXPECT_EQ(runField("QResp2").toString(), "No");
    EXPECT_FALSE(runField("edate").isNull());
}

// LoadQuizA and PostQuizA are reachable only in an experimenter session, which is set before the
// forms are shown.
TEST_F(QuizTest, ExperimenterLoadsAQuizFileChecksItAndPostsItToTheStudy) {
    Session s = session();
    s.experimenter = true;
    setSession(s);
    addContent(30030, "Old quiz", {0, 0, 0, 0, 0, 0});
    const QString file = home.file("quiz.db");
    ASSERT_TRUE(test::writeLessonFile(
        file, QByteArray(test::kLessonTable) +
                  "INSERT INTO lesson (sid, SQuiz, Qans1, Qans2, Qans3, Qans4, Qans5, Qans6) VALUES "
                  "(30030, 'New quiz', 1, 1, 1, 0, 0, 0);"));
    lessons->show();
    lessons->sessionButtonClick(4, 1);
    ASSERT_TRUE(Quizform->LoadQuizA->isVisible());
    // The queued dialog answer supplies the file path to the open-file request that LoadQuizA
    // makes.
    dialogs.push(ui::Answer::withText(file));
    Quizform->LoadQuizA->trigger();
    EXPECT_EQ(Quizform->QuizMemo->toPlainText(), "New quiz");
    // After a load, the memo is editable so the quiz text can be changed before posting; posting
    // makes it read-only again.
    EXPECT_FALSE(Quizform->QuizMemo->isReadOnly());
    choose(1, quiz::kNo);
    // The verdict is checked against the loaded file's Qans1, which is 1, not against the old
    // row's 0.
    EXPECT_EQ(Quizform->VerdictL[0]->text(), "1) Thats right") << "checked against the file's answers";
    Quizform->QuizMemo->setPlainText("New quiz, edited");
    Quizform->PostQuizA->trigger();
    EXPECT_TRUE(Quizform->QuizMemo->isReadOnly());
    EXPECT_EQ(Quizform->QuizMemo->toPlainText(), "New quiz, edited");
    // Posting overwrites the existing 30030 row with the memo's current text and the loaded
    // answers.
    auto vesk = openTable("VESK");
    ASSERT_TRUE(vesk->locate("sid", 30030));
    EXPECT_EQ(vesk->fieldByName("SQuiz").asString(), "New quiz, edited");
    EXPECT_EQ(vesk->fieldByName("Qans1").asInteger(), 1);
    EXPECT_EQ(vesk->fieldByName("Qans4").asInteger(), 0);
}
