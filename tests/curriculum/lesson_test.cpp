// Today's lesson from the hub: the session's "vidrate" row, the media lessons of
// the second database, the chosen one recorded and its video played from the
// stored bytes, and the way on to the rating form.
#include "curriculum/lesson.h"
#include "curriculum/lessons.h"
#include "data/dbform.h"
#include "support/taskfixture.h"
#include "tasks/further/vidrateform.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vesk;

class LessonTest : public test::TaskTest {
  protected:
    void addZuo(const QString &name, const QString &text, const QByteArray &video) {
        db::Database &zuodb = *DBform->ABSDatabase2;
        ASSERT_TRUE(zuodb.copyTableStructure("temp", name)) << zuodb.lastError().toStdString();
        db::Dataset t;
        t.setDatabase(&zuodb);
        t.setTableName(name);
        ASSERT_TRUE(t.open());
        ASSERT_TRUE(t.append());
        t.fieldByName("info").setString(text);
        if (!video.isEmpty()) t.fieldByName("infob").setBytes(video);
        ASSERT_TRUE(t.post());
    }
    QVariant vidrateField(const QString &column) {
        auto t = openTable("vidrate");
        if (!t->last()) return {};
        return t->fieldByName(column).value();
    }
};

TEST_F(LessonTest, HubLessonStoresTheRatingRowAndPlaysTheChosenVideo) {
    {
        db::Dataset vesk;
        vesk.setDatabase(DBform->ABSDatabase1);
        vesk.setTableName("VESK");
        ASSERT_TRUE(vesk.open());
        ASSERT_TRUE(vesk.append());
        vesk.fieldByName("sid").setInteger(30030);
        vesk.fieldByName("info").setString("Welcome to today's lesson.");
        ASSERT_TRUE(vesk.post());
    }
    const QByteArray video("\x00\x00\x00\x18"
                           "ftypmp42 video bytes",
                           28);
    addZuo("zuo1", "Lesson one: noticing worry.", video);
    addZuo("zuo2", "Lesson two has no video.", {});

    lessons->show();
    lessons->sessionButtonClick(2, 1); // "Begin today's lesson"
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Lesson));
    EXPECT_EQ(Lesson->LessonMemo->toPlainText(), "Welcome to today's lesson.");
    ASSERT_NE(Lesson->vidrateRow(), 0);
    EXPECT_EQ(vidrateField("session").toInt(), 30031);
    EXPECT_EQ(vidrateField("sid").toInt(), 12345678);
    EXPECT_EQ(vidrateField("sida").toString().trimmed(), "ABC");
    EXPECT_EQ(vidrateField("progt").toInt(), 3003);

    click(Lesson->BeginB);
    QStringList listed;
    for (int i = 0; i < Lesson->ZuoList->count(); ++i)
        listed << Lesson->ZuoList->item(i)->text();
    EXPECT_TRUE(listed.contains("zuo1") && listed.contains("zuo2")) << listed.join(",").toStdString();

    Lesson->ZuoListClick("zuo2"); // no video: nothing plays
    EXPECT_TRUE(media.played.empty());
    Lesson->ZuoListClick("zuo1");
    ASSERT_EQ(media.played.size(), 1u);
    EXPECT_EQ(media.played[0].bytes, video);
    EXPECT_EQ(media.played[0].mode, kit::PlayMode::Background);
    EXPECT_NE(media.played[0].videoOutput, nullptr);
    EXPECT_EQ(Lesson->LessonMemo->toPlainText(), "Lesson one: noticing worry.");
    EXPECT_EQ(vidrateField("whivid").toString().trimmed(), "zuo1");
    EXPECT_TRUE(Lesson->FinishedB->isVisible());

    Lesson->ZuoListClick("no such table; drop table VESK"); // only tables that exist are opened
    EXPECT_EQ(media.played.size(), 1u);
    EXPECT_EQ(vidrateField("whivid").toString().trimmed(), "zuo1");

    click(Lesson->FinishedB);
    EXPECT_FALSE(media.playing());
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(vidrateform));
    EXPECT_EQ(openTable("vidrate")->recordCount(), 1);
}
