// The demo study's session screens: a participant of programme 152 walks
// today's lesson (a media lesson with its video, the additional information,
// the rating form), one of programme 154 reads the homework review and takes
// the quiz of an open session.
#include "app/forms.h"
#include "app/session.h"
#include "curriculum/addform.h"
#include "curriculum/hwform.h"
#include "curriculum/lesson.h"
#include "curriculum/lessons.h"
#include "curriculum/quizform.h"
#include "data/dbform.h"
#include "data/demostudy.h"
#include "data/studyfixture.h"
#include "support/taskfixture.h"
#include "tasks/further/vidrateform.h"
#include "tasks/kit/mediaplayer.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Fixture that builds the demo study in the test home from the demo assets under the source
// directory, then creates every form and hides it. Tests therefore use the demo's own content
// rather than rows they add.
class LessonDemo : public test::HomeTest {
  protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(db::createDemoStudy(home.path(), QStringLiteral(VESK_SOURCE_DIR "/assets/demo"), &error))
            << error.toStdString();
        vesk::createForms();
        study_ = std::make_unique<test::StudyForm>();
        for (const auto &e : vesk::createdForms())
            if (e.instance) e.instance->hide();
    }
    // Hides every top-level widget, clears the session and drops the study form, so the next test
    // starts with no form shown.
    void TearDown() override {
        for (QWidget *w : QApplication::topLevelWidgets())
            w->hide();
        setSession({});
        study_.reset();
    }
    // Signs in as the given sid and programme, with sida DEM, and shows the hub, which is where
    // each test starts.
    void signIn(const char *sid, int programme) {
        Session s;
        s.sid = QLatin1String(sid);
        s.sida = QStringLiteral("DEM");
        s.programme = programme;
        setSession(s);
        lessons->show();
    }
    std::unique_ptr<test::StudyForm> study_;
    // The scripted dialogs and the media recorder live as long as the fixture; media.played
    // collects each video handed to the player.
    ui::ScriptedDialogs dialogs;
    test::RecordingMedia media;
};

} // namespace

TEST_F(LessonDemo, LessonParticipantWatchesAVideoReadsMoreAndRatesIt) {
    signIn("1152", 152);
    // Programme 152's Ready leads to Lesson.
    lessons->ReadyBClick();
    ASSERT_TRUE(Lesson->isVisible());
    EXPECT_TRUE(Lesson->LessonMemo->toPlainText().startsWith("Welcome to today's lesson."));
    Lesson->BeginB->click();
    QStringList listed;
    for (int i = 0; i < Lesson->ZuoList->count(); ++i)
        listed << Lesson->ZuoList->item(i)->text();
    EXPECT_TRUE(listed.contains("noticing") && listed.contains("lettinggo"))
        << listed.join(",").toStdString();
    // Choosing a lesson plays one video whose name is expected to end in .webm.
    Lesson->ZuoListClick("noticing");
    ASSERT_EQ(media.played.size(), 1u);
    EXPECT_TRUE(media.played[0].bytes.startsWith("\x1a\x45\xdf\xa3")) << "the stored WebM video";
    EXPECT_TRUE(media.played[0].name.endsWith(".webm"));
    EXPECT_TRUE(Lesson->LessonMemo->toPlainText().startsWith("Lesson: noticing a worry."));

    // AddInfoB shows the additional information form, and its Exit returns to Lesson.
    Lesson->AddInfoB->click();
    ASSERT_TRUE(addform->isVisible());
    EXPECT_TRUE(addform->AddinfoMemo->toPlainText().startsWith("Attention is like a torch"));
    addform->ExitA->trigger();
    ASSERT_TRUE(Lesson->isVisible());
    // Back from the information, the same lesson goes on: one rating row, with the video.
    EXPECT_TRUE(Lesson->FinishedB->isVisible());
    EXPECT_TRUE(Lesson->LessonMemo->toPlainText().startsWith("Lesson: noticing a worry."));
    // Finishing stops playback and shows the rating form. vidrate holds one row naming the lesson,
    // with the signed-in sid stored as the integer 1152.
    Lesson->FinishedB->click();
    EXPECT_TRUE(vidrateform->isVisible());
    EXPECT_FALSE(media.playing());
    db::Dataset vidrate;
    vidrate.setDatabase(DBform->ABSDatabase1);
    vidrate.setTableName("vidrate");
    ASSERT_TRUE(vidrate.open());
    ASSERT_EQ(vidrate.recordCount(), 1);
    vidrate.first();
    EXPECT_EQ(vidrate.fieldByName("whivid").asString().trimmed(), "noticing");
    EXPECT_EQ(vidrate.fieldByName("sid").asInteger(), 1152);
}

TEST_F(LessonDemo, SessionParticipantReviewsHomeworkAndTakesTheQuiz) {
    signIn("1154", 154);
    // Slot 0 of session 2 is the homework review and slot 4 the quiz; each form's back button
    // leads to the hub.
    lessons->sessionButtonClick(0, 2); // "Homework review" of session 2
    ASSERT_TRUE(HWForm->isVisible());
    EXPECT_TRUE(HWForm->HWMemo->toPlainText().startsWith("Homework review. Last week"));
    HWForm->BackA->trigger();
    lessons->sessionButtonClick(4, 2); // "Quiz yourself"
    ASSERT_TRUE(Quizform->isVisible());
    EXPECT_TRUE(Quizform->QuizMemo->toPlainText().contains("Catastrophizing"));
    Quizform->ReturnB->click();
    EXPECT_TRUE(lessons->isVisible());
}

TEST_F(LessonDemo, TheProgramsPlayerDrawsTheStoredVideoOnTheLessonPanel) {
    // setMediaPlayer returns the player it replaces, so the last line can put the recorder back
    // for the tests that follow.
    kit::MediaPlayer *recorder = kit::setMediaPlayer(nullptr); // GStreamer, not the recorder
    signIn("1152", 152);
    lessons->ReadyBClick();
    ASSERT_TRUE(Lesson->isVisible());
    Lesson->BeginB->click();
    Lesson->ZuoListClick("lettinggo");
    QElapsedTimer waited;
    waited.start();
    // Processes events in slices of 50 ms for up to 20 seconds, until the label holds a non-null
    // pixmap. A drawn frame only appears while the event loop runs.
    while ((!Lesson->VideoL->pixmap() || Lesson->VideoL->pixmap().isNull()) && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(Lesson->VideoL->pixmap().isNull()) << "a frame of the video was drawn";
    Lesson->FinishedB->click();
    // Finishing also stops the player that draws onto the panel.
    EXPECT_FALSE(kit::media().playing());
    kit::setMediaPlayer(recorder);
}
