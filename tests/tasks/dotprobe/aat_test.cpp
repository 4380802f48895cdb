// Approach-avoidance task: the engine's timed trace and scores, and the form run
// end to end from the hub's launch with SDL's virtual joystick and in keyboard mode.
#include "app/forms.h"
#include "app/settings.h"
#include "curriculum/lessons.h"
#include "curriculum/thanks.h"
#include "data/dbform.h"
#include "markers/parport.h"
#include "support/taskfixture.h"
#include "support/tracerecorder.h"
#include "tasks/dotprobe/aatengine.h"
#include "tasks/dotprobe/aatform.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <SDL.h>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

struct Rec : test::TraceRecorder<aat::Presenter> {
    void loadTrial(int colour, const QString &picture) override {
        log("load", QString::number(colour) + "/" + picture);
    }
    void showPicture(bool on) override { log("picture", on ? "on" : "off"); }
    void setPictureSize(int px) override { size = px; }
    void showFixation(bool on) override { log("fixation", on ? "on" : "off"); }
    void showBars(int, int) override {}
    void showButtons(int) override {}
    void showCurrent(const QString &) override {}
    void showSummary(const QString &text) override { summary = text; }
    void showDebug(const QString &) override {}
    void togglePanel(int panel) override { log("panel", QString::number(panel)); }
    void queueNextTrial() override { log("next", {}); }
    // The timed events without the lines, as "at:what=detail".
    QStringList trace() const {
        QStringList out;
        for (const auto &e : events)
            if (e.what != "line") out << QString("%1:%2=%3").arg(e.atMs).arg(e.what, e.detail);
        return out;
    }
    int size = 0;
    QString summary;
};

// Raw axis values for a bar step (the step's exact share of 0 ... 65535).
int raw(int step) {
    return static_cast<int>(step * 6553.5);
}
constexpr int kMid = 32768;

kit::Checked checked(const QString &trials, const QMap<QString, QString> &more = {}) {
    QHash<QString, QString> cols{{"trials", trials}, {"InputDev", "300"}, {"FixD", "500"}, {"Leaveon", "1"},
                                 {"MinRT", "100"},   {"MaxRT", "3000"},   {"break", "2"}};
    for (auto it = more.begin(); it != more.end(); ++it)
        cols.insert(it.key().toLower(), it.value());
    return kit::check(kit::TaskDefinition("AATSP", cols), aat::spec());
}

} // namespace

TEST(AatModel, StepsMarkersAndChecks) {
    struct Step {
        int raw, step;
    } steps[] = {{0, 1}, {3276, 1}, {32768, 5}, {58982, 9}, {62258, 9}, {65535, 10}};
    for (const Step &s : steps)
        EXPECT_EQ(aat::stepOf(s.raw), s.step) << s.raw;
    struct Onset {
        int category, colour, marker;
    } onsets[] = {{1, 1, 1}, {1, 2, 2}, {1, 3, 2}, {2, 1, 4}, {2, 3, 6},
                  {3, 2, 8}, {3, 3, 9}, {2, 4, 0}, {3, 5, 0}};
    for (const Onset &o : onsets)
        EXPECT_EQ(aat::onsetMarker(o.category, o.colour), o.marker) << o.category << "/" << o.colour;

    // Only categories 1 to 3 index the summaries; a line without a picture field is short.
    struct Bad {
        QString trials, where;
    } bad[] = {{"a,1,1,P\nb,4,1,P", "line 2, field 2"},
               {"a,0,1,P", "line 1, field 2"},
               {"a,x,1,P", "field 2"},
               {"a,1,1", "line 1"}};
    for (const Bad &b : bad) {
        const kit::Checked c = checked(b.trials);
        EXPECT_FALSE(c.ok()) << b.trials.toStdString();
        EXPECT_TRUE(c.message.contains(b.where)) << c.message.toStdString();
    }
}

TEST(AatEngine, JoystickRunTimesResponsesMarkersAndTheQueuedNextTrial) {
    ScopedVirtualClock clock;
    Rec rec;
    aat::Engine engine(rec, {"12", "ABC", "3", "15.56"});
    engine.start(checked("a,1,1,PICA\nb,2,2,PICB\nc,3,1,PICC"));
    ASSERT_FALSE(engine.keyboardMode());

    engine.move(kMid, raw(7)); // two steps off centre, tolerance 1
    engine.buttonDown(1);
    EXPECT_FALSE(engine.pictureUp());
    clock->advanceMs(100);
    engine.move(kMid, kMid);
    engine.buttonDown(2); // button 2 starts nothing
    EXPECT_FALSE(engine.pictureUp());
    engine.buttonDown(1); // t = 100: trial 1
    EXPECT_TRUE(engine.pictureUp());
    // A smooth pull: 6, 7, 8 move the picture, 9 is the response at 400 ms.
    for (int step = 6; step <= 9; ++step) {
        clock->advanceMs(100);
        engine.move(kMid, raw(step));
        if (step == 8) {
            EXPECT_EQ(rec.size, 640);
        }
    }
    EXPECT_EQ(rec.size, 720);
    EXPECT_EQ(engine.elapsed(), 400.0);
    engine.nextTrialClick(); // t = 1300, stick still pulled: no trial
    EXPECT_FALSE(engine.pictureUp());
    clock->advanceMs(50);
    engine.move(kMid, kMid);
    engine.nextTrialClick(); // t = 1350: trial 2 on the click
    clock->advanceMs(250);
    engine.move(kMid, 0); // a jump to the push end is a response
    // the break message follows trial 2; then the stick comes back and trial 3 starts
    engine.move(kMid, kMid);
    engine.nextTrialClick(); // t = 2400
    clock->advanceMs(30);
    engine.move(kMid, 65535); // straight to 10: not a response
    EXPECT_TRUE(engine.pictureUp());
    clock->advanceMs(30);
    engine.move(0, 65535); // sideways end: the response, never correct
    engine.move(kMid, kMid);
    engine.buttonDown(1); // t = 3260: no trial left, the run ends
    EXPECT_FALSE(engine.running());

    const QStringList expected = {"0:picture=off",
                                  "100:load=1/PICA",
                                  "100:picture=on",
                                  "100:marker=1",
                                  "500:picture=off",
                                  "500:marker=11",
                                  "500:wait=300",
                                  "800:fixation=on",
                                  "800:wait=500",
                                  "1300:fixation=off",
                                  "1300:next=",
                                  "1350:load=2/PICB",
                                  "1350:picture=on",
                                  "1350:marker=5",
                                  "1600:picture=off",
                                  "1600:marker=10",
                                  "1600:message=Please take a break, press okay when ready to continue",
                                  "1600:wait=300",
                                  "1900:fixation=on",
                                  "1900:wait=500",
                                  "2400:fixation=off",
                                  "2400:next=",
                                  "2400:load=1/PICC",
                                  "2400:picture=on",
                                  "2400:marker=7",
                                  "2460:picture=off",
                                  "2460:marker=12",
                                  "2460:wait=300",
                                  "2760:fixation=on",
                                  "2760:wait=500",
                                  "3260:fixation=off",
                                  "3260:next=",
                                  "3260:finished="};
    EXPECT_EQ(rec.trace(), expected);
    ASSERT_EQ(rec.lines.size(), 3);
    const QStringList first = rec.lines[0].split(',');
    ASSERT_EQ(first.size(), 15); // twelve values, the trial line's own three commas
    EXPECT_EQ(first.mid(0, 4), (QStringList{"1", "12", "ABC", "3"}));
    EXPECT_EQ(first.mid(5), (QStringList{"15.56", "a", "1", "1", "PICA", "9", "5", "400", "AATSP", "500"}));
    EXPECT_EQ(rec.lines[1].split(',').mid(10), (QStringList{"1", "5", "250", "AATSP", "1600"}));
    EXPECT_EQ(rec.lines[2].split(',').mid(10), (QStringList{"10", "1", "60", "AATSP", "2460"}));
    EXPECT_EQ(engine.scores().totaccu, 0); // trials 1 and 2 are never scored, a sideways end never counts
}

// Scores over a run: which trials count, the means inside the window, the summary.
TEST(AatEngine, ScoresFromTheThirdTrialInsideTheWindow) {
    ScopedVirtualClock clock;
    Rec rec;
    aat::Engine engine(rec, {"1", "ABC", "1", "15.56"});
    struct Trial {
        QString line;
        int end; // raw forward position at the response
        int rt;
    } trials[] = {{"t1,1,1,P", 65535 * 9 / 10, 500}, // pi 0, 1: never scored
                  {"t2,1,2,P", 0, 500},
                  {"t3,1,1,P", raw(9), 600},  // disgust pull: correct
                  {"t4,2,2,P", 0, 800},       // neutral push: correct
                  {"t5,1,1,P", 0, 700},       // pushed on a pull frame: wrong
                  {"t6,1,1,P", raw(9), 5000}, // correct, above MaxRT: not in the means
                  {"t7,1,1,P", raw(9), 100}}; // correct, not above MinRT: not in the means
    QStringList lines;
    for (const Trial &t : trials)
        lines << t.line;
    engine.start(checked(lines.join('\n'), {{"InputDev", "2"}, {"FixD", "0"}, {"break", "0"}}));
    for (const Trial &t : trials) {
        engine.move(kMid, kMid);
        engine.nextTrialClick();
        ASSERT_TRUE(engine.pictureUp()) << t.line.toStdString();
        clock->advanceMs(t.rt);
        engine.move(kMid, t.end);
    }
    EXPECT_EQ(engine.scores().totaccu, 4);
    const QStringList summary = rec.summary.split('\n');
    ASSERT_EQ(summary.size(), 19);
    EXPECT_EQ(summary[0], "Total trials: 6");
    EXPECT_EQ(summary[1], "Mean rt:         350");  // (0*2 + 600)/3, then (200*3 + 800)/4
    EXPECT_EQ(summary[2], "Overll accuracy: 0.67"); // 4 of pi = 6
    EXPECT_EQ(summary[3], "Pull Disgust  rt: 600");
    EXPECT_EQ(summary[6], "Push Neutral rt: 800");
    EXPECT_EQ(summary[10], "DBias:            600");
    EXPECT_EQ(summary[11], "NuBias:          -800");
    EXPECT_EQ(summary[14], "UDPull:           -600");
    EXPECT_EQ(summary[18], "DUPP:             200");
    EXPECT_TRUE(rec.only("message").empty()); // break 0: no rest message
}

// ---------------------------------------------------------------- the form

namespace {

// SDL's virtual joystick with two axes and two buttons, as joystick 1.
class VirtualStick {
  public:
    VirtualStick() {
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, 0);
        if (index_ >= 0) stick_ = SDL_JoystickOpen(index_);
    }
    ~VirtualStick() {
        if (stick_) SDL_JoystickClose(stick_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    bool ok() const { return stick_ != nullptr; }
    // Raw 0 ... 65535 as the form reads it.
    void set(int rawX, int rawY) {
        SDL_JoystickSetVirtualAxis(stick_, 0, static_cast<Sint16>(rawX - 32768));
        SDL_JoystickSetVirtualAxis(stick_, 1, static_cast<Sint16>(rawY - 32768));
    }
    void button(bool down) { SDL_JoystickSetVirtualButton(stick_, 0, down ? 1 : 0); }

  private:
    int index_ = -1;
    SDL_Joystick *stick_ = nullptr;
};

class AatFormTest : public test::TaskTest {
  protected:
    TAATform *form() { return TaskTest::form<TAATform>("aatform"); }
    void storePicture(const QString &fname, QColor colour) {
        QImage image(60, 60, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = home.file(fname + ".jpg");
        ASSERT_TRUE(image.save(path, "JPEG"));
        ASSERT_TRUE(DBform->LoadFileToDB(path));
    }
    void TearDown() override {
        kit::TaskForm::waitObserver() = nullptr;
        TaskTest::TearDown();
    }
};

} // namespace

TEST_F(AatFormTest, JoystickRunFromTheHubToTheThanksForm) {
    VirtualStick stick;
    ASSERT_TRUE(stick.ok()) << SDL_GetError();
    storePicture("PICA", Qt::red);
    addDefinition("AATSP", {{"trials", "a,1,1,PICA\r\nb,2,2,MISSING\r\nc,3,1,PICA\r\n"},
                            {"InputDev", "200"},
                            {"FixD", "500"},
                            {"Leaveon", "1"},
                            {"MinRT", "100"},
                            {"MaxRT", "3000"},
                            {"break", "2"},
                            {"randomize", "0"},
                            {"inst", "Pull green, push blue"}});
    ASSERT_TRUE(launch("AATSP", "aatform"));
    ASSERT_EQ(visibleForm(), form());
    EXPECT_EQ(form()->instmemo->toPlainText(), "Pull green, push blue");
    EXPECT_TRUE(form()->newtrlbtn->isVisible());
    EXPECT_FALSE(form()->joystick().acquired());

    click(form()->startb);
    ASSERT_TRUE(form()->joystick().acquired());
    EXPECT_EQ(runCount(), 1);
    EXPECT_FALSE(form()->startb->isVisible());

    stick.set(kMid, raw(7)); // off centre: the button starts nothing
    stick.button(true);
    runFor(100);
    EXPECT_FALSE(form()->Panel1->isVisible());
    stick.button(false);
    stick.set(kMid, kMid);
    runFor(100);
    stick.button(true);
    runFor(100); // trial 1 seen by the poll
    ASSERT_TRUE(form()->Panel1->isVisible());
    EXPECT_FALSE(form()->Image1->pixmap().isNull());
    stick.button(false);
    for (int step = 6; step <= 8; ++step) {
        stick.set(kMid, raw(step));
        runFor(100);
    }
    EXPECT_EQ(form()->TrackBar1->value(), 8);
    EXPECT_EQ(form()->Image1->width(), 640);
    // During the fixation after a response, the participant lets the stick go back.
    kit::TaskForm::waitObserver() = [&](kit::TaskForm &, int ms) {
        if (ms == 500) stick.set(kMid, kMid);
    };
    stick.set(kMid, raw(9));
    runFor(10); // the response at 400 ms, then the pause and the "+"
    ASSERT_EQ(trialLines().size(), 1);
    EXPECT_FALSE(form()->Panel1->isVisible());
    runFor(10); // the queued click finds the stick centred: trial 2 at once
    ASSERT_TRUE(form()->Panel1->isVisible());
    EXPECT_TRUE(form()->Image1->pixmap().isNull()) << "a missing picture leaves the frame empty";
    runFor(80);
    stick.set(kMid, 0); // a jump to the push end
    runFor(10);
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_EQ(dialogs.log()[0].text, "Please take a break, press okay when ready to continue");
    runFor(10);             // trial 3 after the break
    stick.set(kMid, 65535); // straight to 10: no response
    runFor(100);
    EXPECT_EQ(trialLines().size(), 2);
    EXPECT_TRUE(form()->Panel1->isVisible());
    stick.set(0, 65535);
    runFor(10); // sideways end: the response
    runFor(10); // the queued click: no trial left, the run ends
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    EXPECT_FALSE(form()->joystick().acquired());

    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(hubMemo(), lines);
    struct Want {
        QString trial, forward, sideways, rt;
    } want[] = {{"a,1,1,PICA", "9", "5", "400"},
                {"b,2,2,MISSING", "1", "5", "100"},
                {"c,3,1,PICA", "10", "1", "120"}};
    for (int i = 0; i < 3; ++i) {
        const QStringList f = lines[i].split(',');
        ASSERT_EQ(f.size(), 15) << lines[i].toStdString();
        EXPECT_EQ(f[0], QString::number(i + 1));
        EXPECT_EQ(f.mid(1, 3), (QStringList{"12345678", "ABC", "1"}));
        EXPECT_EQ(f.mid(6, 4).join(','), want[i].trial);
        EXPECT_EQ(f.mid(10, 4), (QStringList{want[i].forward, want[i].sideways, want[i].rt, "AATSP"}));
    }
    EXPECT_FALSE(runField("edate").isNull());
}

TEST_F(AatFormTest, KeyboardRunTimesTheFirstResponseFromStart) {
    addDefinition("AATPRAC", {{"trials", "a,1,1,P1\nb,2,2,P2"}, {"InputDev", "0"}, {"break", "1"}});
    ASSERT_TRUE(launch("AATPRAC", "aatform"));
    EXPECT_FALSE(form()->newtrlbtn->isVisible());
    key(Qt::Key_Down); // before Start: nothing
    EXPECT_EQ(form()->TrackBar1->value(), 5);
    click(form()->startb);
    EXPECT_FALSE(form()->joystick().acquired());
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Down, 100); // 6, 7, 8, 9
    EXPECT_EQ(form()->TrackBar1->value(), 9);
    key(Qt::Key_Space, 300); // the response, 700 ms after Start
    ASSERT_EQ(trialLines().size(), 1);
    EXPECT_TRUE(form()->Panel1->isVisible()); // after the 1,500 ms "+"
    EXPECT_EQ(form()->TrackBar1->value(), 5);
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Up, 50);
    key(Qt::Key_A, 50); // 250 ms after the picture
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].split(',').mid(10, 3), (QStringList{"9", "5", "700"}));
    EXPECT_EQ(lines[1].split(',').mid(10, 3), (QStringList{"1", "5", "250"}));
    EXPECT_TRUE(dialogs.log().empty()) << "no rest message in keyboard mode";
}

TEST_F(AatFormTest, JoystickModeWithoutAJoystickStartsNothing) {
    addDefinition("AATOCD", {{"trials", "a,1,1,P1"}, {"InputDev", "300"}});
    ASSERT_TRUE(launch("AATOCD", "aatform"));
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    const bool none = SDL_NumJoysticks() == 0;
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    if (!none) GTEST_SKIP() << "a joystick is attached to this machine";
    click(form()->startb);
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_TRUE(dialogs.log()[0].text.startsWith("No joystick found")) << dialogs.log()[0].text.toStdString();
    EXPECT_EQ(runCount(), 0);
    EXPECT_TRUE(form()->startb->isVisible());
}

// Serial and parallel ports write "1" for every marker of this task, whatever its code.
TEST_F(AatFormTest, ParallelMarkersWriteOneForEveryCode) {
    setSetting(QStringLiteral("markers/parallelPort"), QStringLiteral("simulated"));
    addDefinition("AATALC", {{"trials", "a,2,2,P1\nb,3,1,P2"}, {"InputDev", "0"}, {"EEG", "2"}});
    ASSERT_TRUE(launch("AATALC", "aatform"));
    click(form()->startb);
    markers::clearSimulatedParallelWrites();
    for (int i = 0; i < 4; ++i)
        key(Qt::Key_Down, 100);
    key(Qt::Key_Space, 100); // response marker 11, then the onset marker 7
    QList<int> data;
    for (const auto &w : markers::simulatedParallelWrites())
        if (w.reg == markers::TParPortReg::TPRData && w.value != 128) data << w.value;
    EXPECT_EQ(data, (QList<int>{'1', '1'}));
}

TEST_F(AatFormTest, ClosingMidRunReleasesTheJoystickAndKeepsTheTrials) {
    VirtualStick stick;
    ASSERT_TRUE(stick.ok()) << SDL_GetError();
    addDefinition("AATOCD", {{"trials", "a,1,1,P1\nb,2,2,P2"}, {"InputDev", "2"}, {"FixD", "0"}});
    ASSERT_TRUE(launch("AATOCD", "aatform"));
    click(form()->startb);
    stick.button(true);
    runFor(20);
    stick.set(kMid, 0);
    runFor(300);
    ASSERT_EQ(trialLines().size(), 1);
    form()->close();
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    EXPECT_FALSE(form()->joystick().acquired());
    EXPECT_TRUE(runField("edate").isNull());
    EXPECT_EQ(hubMemo().size(), 1);
    stick.set(kMid, kMid); // no poll runs any more: nothing moves
    runFor(100);
    EXPECT_EQ(form()->TrackBar1->value(), 1);
}

// Left mid-run and started again: the joystick run goes on at its next trial on
// the queued click, numbered on in the same row, its run clock going on.
TEST_F(AatFormTest, AJoystickRunLeftMidRunGoesOnAtItsNextTrial) {
    VirtualStick stick;
    ASSERT_TRUE(stick.ok()) << SDL_GetError();
    addDefinition("AATOCD", {{"trials", "a,1,1,P1\nb,2,2,P2\nc,3,1,P3"}, {"InputDev", "2"}, {"FixD", "0"}});
    ASSERT_TRUE(launch("AATOCD", "aatform"));
    click(form()->startb);
    stick.button(true);
    runFor(600);
    stick.set(kMid, 0); // trial 1 pushed after 600 ms
    runFor(300);
    ASSERT_EQ(trialLines().size(), 1);
    form()->close();
    Thanks->hide();
    stick.set(kMid, kMid);
    stick.button(false);

    dialogs.clear();
    dialogs.push(ui::Answer::yes());
    ASSERT_TRUE(launch("AATOCD", "aatform"));
    runFor(1000);
    click(form()->startb);
    EXPECT_EQ(dialogs.texts(),
              QStringList{"This task was interrupted after 1 trials. Continue where it stopped?"});
    ASSERT_EQ(runCount(), 1);
    EXPECT_TRUE(form()->triallabel->text().startsWith("Reponse latency: ")) << "the scores as they were";
    runFor(20); // the pause, then the queued click starts trial 2 with the stick centred
    EXPECT_TRUE(form()->Panel1->isVisible());
    stick.set(kMid, raw(9)); // trial 2 pulled
    runFor(300);
    const auto centreAndPress = [&] {
        stick.set(kMid, kMid);
        runFor(20);
        stick.button(true);
        runFor(20);
        stick.button(false);
    };
    centreAndPress();
    stick.set(0, kMid); // trial 3 sideways
    runFor(300);
    centreAndPress(); // no trial left: the run ends
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    EXPECT_FALSE(runField("edate").isNull());

    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[1].startsWith("resumed,")) << lines[1].toStdString();
    const QStringList second = lines[2].split(','), third = lines[3].split(',');
    EXPECT_EQ(second.value(0), "2");
    EXPECT_EQ(second.value(6), "b");
    EXPECT_EQ(second.mid(10, 2), (QStringList{"9", "5"}));
    EXPECT_EQ(third.value(0), "3");
    EXPECT_EQ(third.value(6), "c");
    // The run clock counts on from the first part: no time of the first run is lost.
    EXPECT_GT(second.last().toDouble(), lines[0].split(',').last().toDouble());
}
