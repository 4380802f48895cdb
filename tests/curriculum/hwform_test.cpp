// The homework review: the hub's button shows the content row's review text, and
// the toolbar leads back.
#include "curriculum/hwform.h"
#include "curriculum/lessons.h"
#include "data/dbform.h"
#include "lessonfiles.h"
#include "support/taskfixture.h"

#include <QAction>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace vesk;

// Adds nothing to TaskTest; it only gives these tests their own suite name.
class HomeworkTest : public test::TaskTest {};

TEST_F(HomeworkTest, HubButtonShowsTheReviewTextAndBackReturns) {
    {
        db::Dataset vesk;
        vesk.setDatabase(DBform->ABSDatabase1);
        vesk.setTableName("VESK");
        ASSERT_TRUE(vesk.open());
        // The braces end the local dataset's life before the hub reads VESK. Two rows are added:
        // sid 5 and sid 30030.
        for (const auto &[sid, text] :
             {std::pair{5, "Session five review"}, std::pair{30030, "Review the week"}}) {
            ASSERT_TRUE(vesk.append());
            vesk.fieldByName("sid").setInteger(sid);
            vesk.fieldByName("hwr").setString(text);
            ASSERT_TRUE(vesk.post());
        }
    }
    lessons->show();
    // Unless cusession names a session with a row of its own, the review shown is the one stored
    // under sid 30030.
    lessons->sessionButtonClick(0, 2); // "Homework review", programme 3003
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(HWForm));
    EXPECT_EQ(HWForm->HWMemo->toPlainText(), "Review the week");
    EXPECT_TRUE(HWForm->HWMemo->isReadOnly());
    // The toolbar's Back action hides the review and shows the hub again.
    HWForm->BackA->trigger();
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(lessons));

    lessons->cusession = 5; // a session with a row of its own
    lessons->hide();
    // Showing the form again reads the text anew, now from the row with sid 5.
    HWForm->show();
    EXPECT_EQ(HWForm->HWMemo->toPlainText(), "Session five review");
}

TEST_F(HomeworkTest, ExperimenterTakesTheReviewFromALessonFileIntoTheStudy) {
    Session s = session();
    // The experimenter flag is what makes the GetZuoA action visible on the review form.
    s.experimenter = true;
    setSession(s);
    const QString file = home.file("review.db");
    // The lesson file contains the lesson table plus one review row under sid 30030.
    ASSERT_TRUE(
        test::writeLessonFile(file, QByteArray(test::kLessonTable) +
                                        "INSERT INTO lesson (sid, hwr) VALUES (30030, 'Filed review');"));
    lessons->show();
    lessons->sessionButtonClick(0, 1);
    ASSERT_TRUE(HWForm->GetZuoA->isVisible());
    dialogs.push(ui::Answer::withText(file));
    HWForm->GetZuoA->trigger();
    EXPECT_EQ(dialogs.log().front().title, "Get zuo quiz file");
    EXPECT_EQ(HWForm->HWMemo->toPlainText(), "Filed review");
    // Loaded text stays editable until PostZuoA writes it back, after which the memo is read-only
    // again.
    EXPECT_FALSE(HWForm->HWMemo->isReadOnly());
    HWForm->HWMemo->setPlainText("Filed review, checked");
    HWForm->PostZuoA->trigger();
    EXPECT_TRUE(HWForm->HWMemo->isReadOnly());
    EXPECT_EQ(HWForm->HWMemo->toPlainText(), "Filed review, checked");
    // The edited text, not the loaded text, is what ends up in the study's VESK row.
    auto vesk = openTable("VESK");
    ASSERT_TRUE(vesk->locate("sid", 30030));
    EXPECT_EQ(vesk->fieldByName("hwr").asString(), "Filed review, checked");
}
