// The homework review: the hub's button shows the content row's review text, and
// the toolbar leads back.
#include "curriculum/hwform.h"
#include "curriculum/lessons.h"
#include "data/dbform.h"
#include "support/taskfixture.h"

#include <QAction>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace vesk;

class HomeworkTest : public test::TaskTest {};

TEST_F(HomeworkTest, HubButtonShowsTheReviewTextAndBackReturns) {
    {
        db::Dataset vesk;
        vesk.setDatabase(DBform->ABSDatabase1);
        vesk.setTableName("VESK");
        ASSERT_TRUE(vesk.open());
        for (const auto &[sid, text] :
             {std::pair{5, "Session five review"}, std::pair{30030, "Review the week"}}) {
            ASSERT_TRUE(vesk.append());
            vesk.fieldByName("sid").setInteger(sid);
            vesk.fieldByName("hwr").setString(text);
            ASSERT_TRUE(vesk.post());
        }
    }
    lessons->show();
    lessons->sessionButtonClick(0, 2); // "Homework review", programme 3003
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(HWForm));
    EXPECT_EQ(HWForm->HWMemo->toPlainText(), "Review the week");
    EXPECT_TRUE(HWForm->HWMemo->isReadOnly());
    HWForm->BackA->trigger();
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(lessons));

    lessons->cusession = 5; // a session with a row of its own
    lessons->hide();
    HWForm->show();
    EXPECT_EQ(HWForm->HWMemo->toPlainText(), "Session five review");
}
