/*
 * Runs the remaining variants and the game's side channels through the same fixture: the word-cue
 * and flanker tasks to the thanks form, element placement, serial markers over a pseudo-terminal,
 * break-mode keys, a simulated participant on the timer, level tones, and presses queued during a
 * presentation. The expected values come from the engine's state (fields, display, pi, level, rt),
 * so the widgets are checked against what the engine computed rather than against fixed numbers.
 */
#include "posformfixture.h"

#include "app/kelpounit.h"
#include "app/settings.h"
#include "markers/radiogroup.h"
#include "tasks/attention/glyphfont.h"
#include "tasks/attention/triallayout.h"

#include "markers/radiogroup.h"
#include "support/pty.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTimer>
#include <cmath>
#include <poll.h>
#include <pty.h>
#include <set>
#include <unistd.h>

using namespace vesk;
using namespace vesk::attention;
using vesk::test::PosformTest;

namespace {

// Splits on runs of CR and LF characters and drops the empty pieces between them.
QStringList storedLines(const QString &faces) {
    return faces.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
}

using vesk::test::Pty;

} // namespace

// Word-cue (1) and cue-and-flanker (2, 4) tasks run from their start buttons to the
// thanks form, one stored line per answer; variant 4 answers on the numpad.
TEST_F(PosformTest, WordCueAndFlankerTasksRunToTheThanksForm) {
    struct Case {
        int whatexp;
        const char *trials;
        const char *start;
        const char *response;
        bool numpad;
    };
    // The trial counts are three, three and two; variant 4 is answered with numpad key 1.
    const Case cases[] = {
        {1, "1,happy,1,1,1,1,100\n2,fear,2,2,4,2,100\n3,door,3,1,5,1,100", "StartB", "UPDOWNBTN", false},
        {2, "1,a,a,a,1,x,1,x,100\n2,b,b,b,2,x,2,x,100\n3,a,b,a,3,x,5,x,100", "Astartbtn", "Aupdownbtn",
         false},
        {4, "1,a,a,a,1,x,1,x,100\n2,b,b,b,2,x,2,x,100", "Astartbtn", "Aupdownbtn", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.whatexp);
        const QString name = QStringLiteral("TASK%1").arg(c.whatexp);
        addDefinition(name,
                      {{"whatexp", QString::number(c.whatexp)}, {"trials", c.trials}, {"InputDev", "1"}});
        launch(name);
        // Word use is switched off, so the start button runs the task without the word step.
        form->usewordscheckb->setChecked(false);
        auto *start = form->findChild<QPushButton *>(QLatin1String(c.start));
        auto *response = form->findChild<QPushButton *>(QLatin1String(c.response));
        start->click();
        ASSERT_TRUE(form->lastStartMessage().isEmpty()) << form->lastStartMessage();
        EXPECT_FALSE(start->isVisible());
        if (c.whatexp == 1) {
            // In the word-cue task the probe and the word are centred vertically on the panel, to
            // within one pixel.
            const int middle = form->Panel1->height() / 2;
            EXPECT_NEAR(form->StarL->y() + form->StarL->height() / 2, middle, 1);
            EXPECT_NEAR(form->wordL->y() + form->wordL->height() / 2, middle, 1);
            EXPECT_TRUE(form->StarL->isVisible());
            EXPECT_EQ(glyphCodes(form->StarL), QStringLiteral("h"));
        }
        // One trial per line, so the count is the newlines plus one.
        const int trials = static_cast<int>(QString::fromLatin1(c.trials).count(QLatin1Char('\n'))) + 1;
        for (int t = 0; t < trials && form->isVisible(); ++t) {
            if (c.numpad)
                key(response, Qt::Key_1, 300, Qt::KeypadModifier);
            else
                press(response, 1 + t % 2);
        }
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(Thanks->isVisible());
        EXPECT_FALSE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
        const QStringList faces = assessFaces();
        ASSERT_FALSE(faces.isEmpty());
        const QStringList lines = storedLines(faces.last());
        ASSERT_EQ(lines.size(), trials);
        for (int t = 0; t < trials; ++t)
            EXPECT_TRUE(lines[t].startsWith(QString::number(t + 1) + ",12,ABC,3,"));
        Thanks->hide();
    }
}

// Each trial's elements stand where the layout of its line puts them; "New Control"
// puts them all at the centre.
TEST_F(PosformTest, TrialElementsStandWhereTheLayoutPutsThem) {
    addDefinition(QStringLiteral("ANS"), {{"stmdirection", "3"}, {"DoubleS", "1"}});
    launch(QStringLiteral("ANS"));
    typeWords(demoWords());
    form->donebtn->click();
    form->ANSstartbtnClick();
    std::set<int> layouts;
    for (int t = 0; t < 12; ++t) {
        // The engine's display record is the expected placement for every widget in this trial.
        const TrialDisplay &d = form->engine().state().display;
        layouts.insert(d.layout);
        EXPECT_EQ(form->StarL->pos(), d.arrowProbeAt);
        EXPECT_EQ(form->maskl->pos(), d.maskAt);
        EXPECT_EQ(form->XXXXL->pos(), d.distractorAt);
        EXPECT_EQ(form->Shape1->pos(), d.box1At);
        EXPECT_EQ(form->Shape2->pos(), d.box2At);
        EXPECT_EQ(form->wordL->text(), d.wordText);
        // The word's x is checked only for layouts 1 and 2 with field 4 at 3 or below.
        const bool valid =
            (d.layout == 1 || d.layout == 2) && form->engine().state().fields.value(4).toInt() <= 3;
        if (valid) {
            EXPECT_EQ(form->wordL->x(), d.wordAt.x());
        }
        press(form->ANSupdownbtn, direction());
    }
    // Over twelve trials, layout 3 must produce both layouts 1 and 2.
    EXPECT_EQ(layouts, (std::set<int>{1, 2})) << "layout 3 draws vertical or horizontal per trial";

    // "New Control" gives layout 4: the probe sits at fixation height and both boxes share one
    // position.
    form->NewAMPRadioG->setItemIndex(1); // "New Control"
    form->ANSstartbtnClick();
    const TrialDisplay &d = form->engine().state().display;
    EXPECT_EQ(d.layout, 4);
    EXPECT_EQ(form->StarL->y(), d.fixationAt.y());
    EXPECT_EQ(form->Shape1->pos(), form->Shape2->pos());
}

// Markers of the game reach the serial port in order: start, cue, probe, response.
TEST_F(PosformTest, GameMarkersOnASerialPort) {
    Pty pty;
    ASSERT_FALSE(pty.path().isEmpty());
    // Pointing the serial device template at the pty's path sends the markers where the test can
    // read them.
    setSetting(QStringLiteral("markers/serialDeviceTemplate"), pty.path());
    addDefinition(QStringLiteral("ANS"), {{"EEG", "1"}});
    launch(QStringLiteral("ANS"));
    typeWords(demoWords());
    form->donebtn->click();
    form->ANSstartbtnClick();
    QByteArray expected;
    for (int t = 0; t < 3; ++t) {
        const QStringList f = form->engine().state().fields;
        const int valence = f.value(2).toInt(), code = f.value(4).toInt(), dir = f.value(5).toInt();
        expected += "1";
        // The cue marker is (valence - 1) * 6 + code + 1: valence 2 with code 3 sends "10". Codes
        // above 6 send no cue marker.
        if (code <= 6) expected += QByteArray::number((valence - 1) * 6 + code + 1);
        // The probe marker is 20 for direction 1 and 21 otherwise, followed by 22 for a right
        // answer or 23 for a wrong one.
        expected += dir == 1 ? "20" : "21";
        const bool right = t != 1;
        expected += right ? "22" : "23";
        // The second trial is answered wrong with 3 - dir.
        press(form->ANSupdownbtn, right ? dir : 3 - dir);
    }
    expected += "1"; // the fourth trial's fixation
    const QByteArray sent = pty.readAll();
    // Only the prefix is compared, because more output may follow the fourth trial's fixation.
    EXPECT_TRUE(sent.startsWith(expected)) << sent.toStdString() << " / " << expected.toStdString();
}

// Break mode by space bar from the fourth trial: answers are ignored while it lasts, F1
// to F5 show or hide the panels, and the arrow keys answer without moving the focus.
TEST_F(PosformTest, BreakModeKeysAndPanels) {
    addDefinition(QStringLiteral("ANS"));
    launch(QStringLiteral("ANS"));
    typeWords(demoWords());
    form->donebtn->click();
    form->ANSstartbtnClick();
    form->ANSupdownbtn->setFocus();
    // A space before the fourth trial does not start break mode.
    key(form->ANSupdownbtn, Qt::Key_Space);
    EXPECT_FALSE(form->engine().state().breakMode) << "not before the fourth trial";
    for (int t = 0; t < 3; ++t)
        key(form->ANSupdownbtn, direction() == 1 ? Qt::Key_Left : Qt::Key_Right);
    EXPECT_EQ(form->engine().state().pi, 3);

    key(form->ANSupdownbtn, Qt::Key_Space);
    ASSERT_TRUE(form->engine().state().breakMode);
    EXPECT_TRUE(form->starl3->text().contains(QStringLiteral("BREAK MODE")));
    EXPECT_TRUE(form->biasPanel->isVisible());
    // In break mode a press leaves pi unchanged.
    press(form->ANSupdownbtn, direction());
    EXPECT_EQ(form->engine().state().pi, 3) << "answers are ignored in break mode";
    const bool summaryShown = form->summaryPanel->isVisible();
    // F2 toggles the summary panel from whatever state it was in.
    key(form->ANSupdownbtn, Qt::Key_F2);
    EXPECT_NE(form->summaryPanel->isVisible(), summaryShown);

    key(form->ANSupdownbtn, Qt::Key_Space);
    EXPECT_FALSE(form->engine().state().breakMode);
    EXPECT_FALSE(form->biasPanel->isVisible());
    key(form->ANSupdownbtn, direction() == 1 ? Qt::Key_Left : Qt::Key_Right);
    EXPECT_EQ(form->engine().state().pi, 4);
    // When the window is inactive, the focus cannot be checked, so only that case is exempt.
    EXPECT_TRUE(form->ANSupdownbtn->hasFocus() || !form->isActiveWindow());
}

// The trial timer answers for a simulated participant; the game runs to its end.
TEST_F(PosformTest, SimulatedParticipantOnTheTrialTimer) {
    // framewidth 1000 sets the timer interval to 1000 ms, and "end" stops the game after 40
    // trials.
    addDefinition(QStringLiteral("ANS"), {{"simulate", "2"}, {"framewidth", "1000"}, {"end", "40"}});
    launch(QStringLiteral("ANS"));
    typeWords(demoWords());
    form->donebtn->click();
    form->ANSstartbtnClick();
    EXPECT_TRUE(form->PageControl1->isVisible()) << "a simulated game shows the experimenter's panels";
    ASSERT_TRUE(form->Timer1->isActive());
    EXPECT_EQ(form->Timer1->interval(), 1000);
    // Each tick advances the clock by one interval and calls the timer slot directly; the limit of
    // 100 ticks bounds the loop if the game never ends.
    for (int t = 0; t < 100 && form->isVisible(); ++t) {
        clock->advanceMs(1000);
        form->Timer1Timer();
    }
    EXPECT_TRUE(Thanks->isVisible());
    EXPECT_FALSE(form->Timer1->isActive());
    const QStringList lines = storedLines(assessFaces().last());
    ASSERT_EQ(lines.size(), 40);
    for (const QString &l : lines) {
        // Simulated answers store 91, 92 or 9 in field 14.
        const QString response = l.split(QLatin1Char(',')).value(14);
        EXPECT_TRUE(response == QLatin1String("91") || response == QLatin1String("92") ||
                    response == QLatin1String("9"))
            << l;
    }
}

// Tones of the game follow the sound dialog: a level change plays the level tone; a
// bias score of 0 plays nothing.
TEST_F(PosformTest, LevelToneFromTheSoundDialog) {
    // The dummy SDL driver lets tones play without an audio device.
    qputenv("SDL_AUDIODRIVER", "dummy");
    addDefinition(QStringLiteral("ANS"), {{"dosound", "1"}, {"rlevelchange", "2"}});
    launch(QStringLiteral("ANS"));
    soundfrm->posbiasRgroup->setItemIndex(0);      // every trial: scores are still 0
    soundfrm->posbiaslevelRgroup->setItemIndex(0); // level changes
    soundfrm->durationedt->setText(QStringLiteral("50"));
    typeWords(demoWords());
    form->donebtn->click();
    form->ANSstartbtnClick();
    // Reset to one sample, so a new tone shows up as a change in size.
    Samples.assign(1, 0);
    for (int t = 0; t < 6 && form->engine().state().level == 0; ++t) {
        press(form->ANSupdownbtn, direction());
        if (form->engine().state().level == 0) {
            EXPECT_EQ(Samples.size(), 1u) << "no tone for a bias of 0";
        }
    }
    ASSERT_EQ(form->engine().state().level, 1);
    // 50 ms at 44100 samples per second gives 2205 samples.
    ASSERT_EQ(Samples.size(), 2205u); // 50 ms at 44.1 kHz
    const double k = 10;
    // Sample 10 is a 710 Hz sine at 0.4 of the int32 maximum, rounded.
    EXPECT_NEAR(Samples[10], std::round(std::sin(2 * M_PI * 710 * (k / 44100)) * 0.4 * 2147483647.0), 1.0)
        << "700 Hz raised by 10 Hz for level 1";
}

// A press made while a trial is being presented waits in the queue and is handled
// after the presentation, against the clock started at its end: at once it is under
// the 20 ms floor and ignored; 25 ms later it is scored.
TEST_F(PosformTest, PressQueuedDuringThePresentationIsHandledAfterIt) {
    addDefinition(QStringLiteral("ANS"));
    launch(QStringLiteral("ANS"));
    typeWords(demoWords());
    form->donebtn->click();
    form->ANSstartbtnClick();
    const auto queuedPress = [this] {
        // postEvent queues the press; it is not delivered until the event loop runs.
        QCoreApplication::postEvent(form->ANSupdownbtn,
                                    new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                                                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    };
    queuedPress();
    // This press scores trial 1 and presents trial 2, with the queued press still waiting.
    press(form->ANSupdownbtn, direction()); // scores trial 1 and presents trial 2
    EXPECT_EQ(form->engine().state().pi, 1);
    QCoreApplication::processEvents();
    // Delivered 0 ms after trial 2's clock started, which is below the 20 ms floor.
    EXPECT_EQ(form->engine().state().pi, 1) << "0 ms after the clock started: ignored";
    // After 25 ms, a second queued press is scored, giving rt 25.
    clock->advanceMs(25);
    queuedPress();
    QCoreApplication::processEvents();
    EXPECT_EQ(form->engine().state().pi, 2);
    EXPECT_EQ(std::lround(form->engine().state().rt), 25);
}
