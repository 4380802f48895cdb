// Today's lesson from the hub: the session's "vidrate" row, the media lessons of
// the second database, the chosen one recorded and its video played from the
// stored bytes, and the way on to the rating form.
#include "app/settings.h"
#include "cannedserver.h"
#include "curriculum/hublogic.h"
#include "curriculum/lesson.h"
#include "curriculum/lessons.h"
#include "data/dbform.h"
#include "lessonfiles.h"
#include "support/taskfixture.h"
#include "tasks/further/vidrateform.h"

#include <QAction>
#include <QDir>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vesk;

// Fixture on the task test base. Its helpers create lesson tables in the second database and read
// back what the lesson form wrote.
class LessonTest : public test::TaskTest {
  protected:
    // Copies the structure of the "temp" template into a new table name, then appends one row with
    // text in info, and video in infob only when it is non-empty. An ASSERT failing here ends only
    // this helper, so the calling test carries on and fails on its own later checks.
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
    // Marks the current session as an experimenter's; the tests rely on this to see the lesson
    // tools.
    void experimenter() {
        Session s = session();
        s.experimenter = true;
        setSession(s);
    }
    // Names in ZuoList from top to bottom. The list's contents depend on the mode chosen last
    // (play, load video, clear), so callers read it right after choosing a mode.
    QStringList listed() const {
        QStringList names;
        for (int i = 0; i < Lesson->ZuoList->count(); ++i)
            names << Lesson->ZuoList->item(i)->text();
        return names;
    }
    // Row count of a table in the second database, with the name quoted, or -1 when the count
    // query returns no row.
    int zuoRows(const QString &table) {
        db::Statement q(*DBform->ABSDatabase2, QString("SELECT count(*) FROM %1").arg(db::quoteName(table)));
        return q.next() ? q.value(0).toInt() : -1;
    }
    // Reads a column of the last vidrate row, or returns an invalid QVariant when the table is
    // empty, so a check against a missing row fails instead of reading past the end.
    QVariant vidrateField(const QString &column) {
        auto t = openTable("vidrate");
        if (!t->last()) return {};
        return t->fieldByName(column).value();
    }
};

TEST_F(LessonTest, HubLessonStoresTheRatingRowAndPlaysTheChosenVideo) {
    {
        // The content row in the first database's VESK table; its info text is what the lesson
        // form shows first.
        db::Dataset vesk;
        vesk.setDatabase(DBform->ABSDatabase1);
        vesk.setTableName("VESK");
        ASSERT_TRUE(vesk.open());
        ASSERT_TRUE(vesk.append());
        vesk.fieldByName("sid").setInteger(30030);
        vesk.fieldByName("info").setString("Welcome to today's lesson.");
        ASSERT_TRUE(vesk.post());
    }
    static constexpr char kVideo[] = "\x00\x00\x00\x18"
                                     "ftypmp42 video bytes";
    // Passing the length keeps the bytes that follow the first zero byte, which a bare char
    // pointer would cut off. sizeof minus one leaves out the literal's terminator.
    const QByteArray video(kVideo, sizeof kVideo - 1); // the leading zeros belong to it
    // zuo1 carries a video and zuo2 only text, so the clicks below cover both branches.
    addZuo("zuo1", "Lesson one: noticing worry.", video);
    addZuo("zuo2", "Lesson two has no video.", {});

    lessons->show();
    lessons->sessionButtonClick(2, 1); // "Begin today's lesson"
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Lesson));
    EXPECT_EQ(Lesson->LessonMemo->toPlainText(), "Welcome to today's lesson.");
    // The rating row is written as soon as the lesson opens, before any video is chosen. Its
    // session, sid, sida and progt fields are the ones checked here.
    ASSERT_NE(Lesson->vidrateRow(), 0);
    EXPECT_EQ(vidrateField("session").toInt(), 30031);
    EXPECT_EQ(vidrateField("sid").toInt(), 12345678);
    EXPECT_EQ(vidrateField("sida").toString().trimmed(), "ABC");
    EXPECT_EQ(vidrateField("progt").toInt(), 3003);

    // BeginB fills ZuoList with the lesson tables of the second database.
    click(Lesson->BeginB);
    QStringList listed;
    for (int i = 0; i < Lesson->ZuoList->count(); ++i)
        listed << Lesson->ZuoList->item(i)->text();
    EXPECT_TRUE(listed.contains("zuo1") && listed.contains("zuo2")) << listed.join(",").toStdString();

    Lesson->ZuoListClick("zuo2"); // no video: nothing plays
    EXPECT_TRUE(media.played.empty());
    // Choosing a lesson with a video plays its stored bytes unchanged, in background mode onto the
    // form's video output. It also shows the lesson text and records the table name in whivid of
    // the same rating row.
    Lesson->ZuoListClick("zuo1");
    ASSERT_EQ(media.played.size(), 1u);
    EXPECT_EQ(media.played[0].bytes, video);
    EXPECT_EQ(media.played[0].mode, kit::PlayMode::Background);
    EXPECT_NE(media.played[0].videoOutput, nullptr);
    EXPECT_EQ(Lesson->LessonMemo->toPlainText(), "Lesson one: noticing worry.");
    EXPECT_EQ(vidrateField("whivid").toString().trimmed(), "zuo1");
    EXPECT_TRUE(Lesson->FinishedB->isVisible());

    Lesson->ZuoListClick("no such table; drop table VESK"); // only tables that exist are opened
    // The refused name neither plays anything nor overwrites the recorded choice.
    EXPECT_EQ(media.played.size(), 1u);
    EXPECT_EQ(vidrateField("whivid").toString().trimmed(), "zuo1");

    // Finishing stops playback and hands over to the rating form. vidrate still has exactly one
    // row, so choosing lessons updated the row written at the start instead of adding new ones.
    click(Lesson->FinishedB);
    EXPECT_FALSE(media.playing());
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(vidrateform));
    EXPECT_EQ(openTable("vidrate")->recordCount(), 1);
}

TEST_F(LessonTest, NewZuoRefusesBadAndTakenNamesAndCopiesTheTemplate) {
    experimenter();
    lessons->show();
    lessons->hide();
    Lesson->show();
    ASSERT_TRUE(Lesson->NewZuoA->isVisible());
    db::Database &zuodb = *DBform->ABSDatabase2;
    const QStringList before = zuodb.tableNames();

    // The name holds a quote and SQL. The table list must stay unchanged, and the log holds the
    // prompt, with zuo1 as the suggested default, followed by a message stating the naming rule.
    dialogs.push(ui::Answer::withText("zuo\"; DROP TABLE temp; --"));
    Lesson->NewZuoA->trigger();
    EXPECT_EQ(zuodb.tableNames(), before);
    ASSERT_EQ(dialogs.log().size(), 2u);
    EXPECT_EQ(dialogs.log()[0].title, "Create a new Zuo table");
    EXPECT_EQ(dialogs.log()[0].text, "Please name your ZUO");
    EXPECT_EQ(dialogs.log()[0].value, "zuo1");
    EXPECT_TRUE(dialogs.log()[1].text.contains("starts with a letter"));

    dialogs.clear();
    dialogs.push(ui::Answer::withText("   ")); // empty: asked again
    dialogs.push(ui::Answer::withText("calm1"));
    Lesson->NewZuoA->trigger();
    EXPECT_EQ(dialogs.log().size(), 2u) << "two questions, no message";
    // A valid fresh name adds exactly one table, with no message shown.
    EXPECT_EQ(zuodb.tableNames(), before + QStringList{"calm1"});

    dialogs.clear();
    // Asking for calm1 again brings the exists message and leaves the table list as it was.
    dialogs.push(ui::Answer::withText("calm1"));
    Lesson->NewZuoA->trigger();
    EXPECT_EQ(dialogs.texts().last(), "Table calm1 exist alreay, please choose another name ");
    EXPECT_EQ(zuodb.tableNames(), before + QStringList{"calm1"});
}

TEST_F(LessonTest, ToolsLoadAVideoEditTheTextAndClearOnlyWhenConfirmed) {
    experimenter();
    addZuo("zuo1", "First text", {});
    lessons->show();
    lessons->hide();
    Lesson->show();

    // "Load video": a file's bytes go into the lesson.
    const QString clip = home.file("clip.webm");
    {
        QFile f(clip);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\x1a\x45\xdf\xa3 a small clip", 18));
    }
    // LoadVideoA puts the list in load mode, which also lists the template. The next click on zuo1
    // opens "Open Media file", already answered with the clip's path.
    Lesson->LoadVideoA->trigger();
    EXPECT_EQ(listed(), (QStringList{"temp", "zuo1"}));
    dialogs.push(ui::Answer::withText(clip));
    Lesson->ZuoListClick("zuo1");
    EXPECT_EQ(dialogs.log().back().title, "Open Media file");
    // PlayZuoA returns to play mode, so clicking zuo1 plays what was just loaded, byte for byte
    // the file's content.
    Lesson->PlayZuoA->trigger();
    Lesson->ZuoListClick("zuo1");
    ASSERT_EQ(media.played.size(), 1u);
    EXPECT_EQ(media.played[0].bytes, test::readAll(clip));

    // "Load text in the ZUO": the text becomes editable; "Post Changes and close" stores it.
    Lesson->LoadTextA->trigger();
    // In text mode, clicking a lesson makes the memo editable.
    Lesson->ZuoListClick("zuo1");
    EXPECT_FALSE(Lesson->LessonMemo->isReadOnly());
    Lesson->LessonMemo->setPlainText("Second text");
    // PostCloseA stores the memo text and makes the memo read-only again. Replaying shows the new
    // text and the row count stays at one, so the text went into the existing row.
    Lesson->PostCloseA->trigger();
    EXPECT_TRUE(Lesson->LessonMemo->isReadOnly());
    Lesson->PlayZuoA->trigger();
    Lesson->ZuoListClick("zuo1");
    EXPECT_EQ(Lesson->LessonMemo->toPlainText(), "Second text");
    EXPECT_EQ(zuoRows("zuo1"), 1);

    // "Clear Blobs" leaves out the template and asks first.
    Lesson->ClearBlobsA->trigger();
    // Clear mode lists lesson tables without the template.
    EXPECT_EQ(listed(), QStringList{"zuo1"});
    dialogs.clear();
    // Answering no to the confirmation keeps the row; exactly one question was asked.
    dialogs.push(ui::Answer::no());
    Lesson->ZuoListClick("zuo1");
    EXPECT_EQ(dialogs.log().size(), 1u);
    EXPECT_EQ(zuoRows("zuo1"), 1);
    // Answering yes empties zuo1.
    dialogs.push(ui::Answer::yes());
    Lesson->ZuoListClick("zuo1");
    EXPECT_EQ(zuoRows("zuo1"), 0);
    Lesson->ZuoListClick("temp"); // not offered, and refused when asked for
    // The log stays at two, so the template is refused without any question.
    EXPECT_EQ(dialogs.log().size(), 2u);
}

// A plain participant's session reaches Lesson without the experimenter tools or the condition
// group.
TEST_F(LessonTest, ParticipantSeesNoToolsAndTheConditionListLaunchesAndHides) {
    addDefinition("INTTRN1", {{"trials", "1,a"}});
    lessons->show();
    lessons->sessionButtonClick(2, 1);
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Lesson));
    EXPECT_FALSE(Lesson->NewZuoA->isVisible());
    EXPECT_FALSE(Lesson->ClearBlobsA->isVisible());
    EXPECT_FALSE(Lesson->ConditionG->isVisible());
    click(Lesson->OptionsB);
    EXPECT_TRUE(Lesson->ConditionG->isVisible());
    // The 46 entries match the length of lessonrow::conditionLaunches.
    EXPECT_EQ(Lesson->ConditionList->count(), 46);

    // Clicking the lesson text offers its font.
    dialogs.clear();
    // Pressing the memo's viewport, not the memo itself, is what reaches the click handler.
    press(Lesson->LessonMemo->viewport());
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_EQ(dialogs.log()[0].kind, ui::Kind::Custom);
    EXPECT_EQ(dialogs.log()[0].title, "Font");

    Lesson->ConditionListClick(2); // "DPTRAINN" is not in this study: nothing starts
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(Lesson));
    // The condition group closes after a choice even when nothing starts.
    EXPECT_FALSE(Lesson->ConditionG->isVisible());

    click(Lesson->OptionsB);
    // INTTRN1 sits at index 10 of conditionLaunches and is mapped there to "Inttrain". The launch
    // hides the lesson form.
    Lesson->ConditionListClick(11); // "INTTRN1" on the interpretation training form
    EXPECT_EQ(hub::lastLaunch().definition, "INTTRN1");
    EXPECT_EQ(visibleForm(), hub::formByName("Inttrain"));
    EXPECT_FALSE(Lesson->isVisible());
}

TEST_F(LessonTest, LoadFromInternetShowsACheckedLessonFileOrReportsTheError) {
    experimenter();
    // Writes a good lesson file and a second one with a trigger at the same path, keeping each
    // one's bytes. The file is then removed, so the home directory holds no lesson file before the
    // downloads.
    const QString made = home.file("made.db");
    ASSERT_TRUE(
        test::writeLessonFile(made, QByteArray(test::kLessonTable) +
                                        "INSERT INTO lesson (sid, info) VALUES (30030, 'Served lesson');"));
    const QByteArray good = test::readAll(made);
    ASSERT_TRUE(
        test::writeLessonFile(made, QByteArray(test::kLessonTable) +
                                        "CREATE TRIGGER t AFTER INSERT ON lesson BEGIN SELECT 1; END;"));
    const QByteArray withTrigger = test::readAll(made);
    QFile::remove(made);

    test::CannedServer server;
    // Points the lesson file setting at the canned server, whose response each case replaces.
    setSetting("web/lessonfile", server.url("/lesson.db"));
    lessons->show();
    lessons->hide();
    Lesson->show();
    // The memo text from before any download; failed downloads must leave it unchanged.
    const QString shown = Lesson->LessonMemo->toPlainText();
    struct Case {
        const char *what;
        QByteArray response;
        QString message;
    } failures[] = {
        {"missing", test::CannedServer::reply(404, "no"), "Error in file download."},
        {"cut short", test::CannedServer::reply(200, good.left(100), good.size()), "Error in file download."},
        {"a trigger", test::CannedServer::reply(200, withTrigger),
         "The downloaded file is not a lesson file: a lesson file holds one table and no trigger \"t\"."},
    };
    // Each failure shows exactly one message, keeps the memo text and leaves no lesson file open.
    // The cut-short reply sends the first 100 bytes of the good file while declaring its full
    // size.
    for (const Case &c : failures) {
        dialogs.clear();
        server.response = c.response;
        Lesson->LoadNetA->trigger();
        EXPECT_EQ(dialogs.texts(), QStringList{c.message}) << c.what;
        EXPECT_EQ(Lesson->LessonMemo->toPlainText(), shown) << c.what;
        EXPECT_FALSE(Lesson->lessonFile().isOpen()) << c.what;
    }
    dialogs.clear();
    // A good download shows its success message, displays the row's info text and keeps the file
    // open. The downloaded copy is not left as a lesson* file in home.
    server.response = test::CannedServer::reply(200, good);
    Lesson->LoadNetA->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{"Download successful for db."});
    EXPECT_EQ(Lesson->LessonMemo->toPlainText(), "Served lesson");
    EXPECT_TRUE(Lesson->lessonFile().isOpen());
    EXPECT_TRUE(QDir(home.path()).entryList({"lesson*"}, QDir::Files).isEmpty()) << "no file is left behind";
    Lesson->PostCloseA->trigger(); // back to the study's own content
    EXPECT_FALSE(Lesson->lessonFile().isOpen());
}
