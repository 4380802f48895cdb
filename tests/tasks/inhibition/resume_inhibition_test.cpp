// The stop signal, oddball and choice tasks killed with SIGKILL at a random point
// in a real process and continued: the same lines from the kill on and the same
// summary as an uninterrupted run of the same seed and the same answers.
#include "app/clock.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/study.h"
#include "support/resumeharness.h"
#include "support/testhome.h"
#include "tasks/inhibition/beepengine.h"
#include "tasks/inhibition/gambleengine.h"
#include "tasks/inhibition/stopsignalengine.h"
#include "tasks/kit/taskrun.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

using namespace vesk;

namespace {

// Runs stopsignal::Engine under the kill-and-continue harness. Its presenter P overrides every
// display call shown with an empty body, so the run shows up only through the engine's lines and
// the summary below.
struct StopDriver : test::ResumeDriver {
    struct P : test::RunPresenter<stopsignal::Presenter> {
        using RunPresenter::RunPresenter;
        void showFixation(bool) override {}
        void showCue(const QString &) override {}
        void showStimuli(bool, const QString &, const QString &) override {}
        void hideStimuli() override {}
        void showStopSignal() override {}
        void showHint(const QString &) override {}
        void showFeedback(const QString &) override {}
    } p;
    stopsignal::Engine engine;
    explicit StopDriver(test::ResumeTools &t)
        : p(t), engine(p, kit::Stamp::from(test::resumeParticipant())) {}
    QString name() const override { return QStringLiteral("StSigA1"); }
    QHash<QString, QString> columns() const override {
        // Outer and inner places, a stop trial every third, all four cues.
        QStringList l;
        // Builds fourteen trials with place i%2+1, a stop flag when i%3==0 and cue i%4+1. For
        // example, i=0 gives "0,L0,R0,1,1,x,1" and i=3 gives "3,L3,R3,2,1,x,4". So places 1 and 2
        // alternate, stop trials fall at 0, 3, 6, 9 and 12, and cues cycle through 1 to 4.
        for (int i = 0; i < 14; ++i)
            l << QStringLiteral("%1,L%1,R%1,%2,%3,x,%4")
                     .arg(i)
                     .arg(i % 2 + 1)
                     .arg(i % 3 == 0 ? 1 : 0)
                     .arg(i % 4 + 1);
        return {{"FixD", "300"}, {"trials", l.join("\r\n")}};
    }
    kit::TaskSpec spec() const override { return stopsignal::spec(); }
    void start(const kit::Checked &d) override { engine.start(d); }
    bool done() const override { return !engine.running(); }
    // The delay and the choice both come from the trial index engine.pi(). The uninterrupted run
    // and the continued run therefore answer each trial at the same moment with the same keys.
    void respond(VirtualClock &clock) override {
        using namespace stopsignal;
        const int t = engine.pi();
        clock.advanceMs(test::resumeRt(t));
        const int c = test::resumeChoice(t);
        // Both keys of a side, or the first single key that a rule of this trial takes.
        const unsigned both[] = {kCtrl | kRight, kAlt | kLeft};
        // Choices 0 and 1 first try Ctrl+Right or Alt+Left. If the engine refuses that pair, or
        // for any other choice, the single keys are tried in order, and the first one the engine
        // accepts ends the answer.
        if (c < 2 && engine.key(both[c])) return;
        const unsigned single[] = {kRight, kLeft, kCtrl, kAlt, kCtrl | kRight};
        for (unsigned held : single)
            if (engine.key(held)) return;
    }
    // The summary holds the trial count, the last response code and both staircase delays.
    // Matching lines are therefore not enough: the staircase state must also come through the kill
    // intact.
    QString summary() const override {
        return QStringLiteral("trials %1 code %2 delays %3 %4")
            .arg(engine.pi())
            .arg(engine.lastCode())
            .arg(engine.delays().right)
            .arg(engine.delays().left);
    }
};

// Runs beep::Engine. playBeep reports false, and the only state kept from the presenter is the
// last response caption, which the summary shows.
struct OddballDriver : test::ResumeDriver {
    struct P : test::RunPresenter<beep::Presenter> {
        using RunPresenter::RunPresenter;
        void showLine(const QString &) override {}
        void showFixation(bool) override {}
        void showButton(beep::Button, bool) override {}
        void showStimulus(const QString &) override {}
        void setResponseCaption(const QString &caption) override { this->caption = caption; }
        bool playBeep() override { return false; }
        QString caption;
    } p;
    beep::Engine engine;
    test::ResumeTools &tools;
    explicit OddballDriver(test::ResumeTools &t)
        : p(t), engine(p, kit::Stamp::from(test::resumeParticipant())), tools(t) {}
    QString name() const override { return QStringLiteral("ODDBALL"); }
    QHash<QString, QString> columns() const override { return {{"EEG", "0"}}; }
    kit::TaskSpec spec() const override { return beep::spec(); }
    void start(const kit::Checked &d) override {
        engine.setDefinition(d);
        // A continued run is given the other variant at its Start: the stored one must win.
        engine.oddballStart(tools.run.resumed() ? 1 : 2);
    }
    bool done() const override { return !engine.oddballRunning(); }
    // Waits the trial's fixed delay, then answers with the right mouse button for choice 1 and
    // with the left button for any other choice.
    void respond(VirtualClock &clock) override {
        const int t = engine.pi();
        clock.advanceMs(test::resumeRt(t));
        engine.answer(test::resumeChoice(t) == 1 ? kit::MouseButton::Right : kit::MouseButton::Left);
    }
    // The summary carries the variant, the caption, rnum1 and the whole order. A continued run
    // must keep both the stored variant and the drawn order to match it.
    QString summary() const override {
        QStringList order;
        for (int16_t v : engine.order())
            order << QString::number(v);
        return QStringLiteral("trials %1 variant %2 caption %3 last swap %4 order %5")
            .arg(engine.pi())
            .arg(engine.whichball())
            .arg(p.caption)
            .arg(engine.rnum1())
            .arg(order.join(' '));
    }
};

// Runs gamble::Engine. The presenter keeps only the text of the last message() call, which the
// summary appends after a bar.
struct GambleDriver : test::ResumeDriver {
    struct P : test::RunPresenter<gamble::Presenter> {
        using RunPresenter::RunPresenter;
        void showFixation(bool) override {}
        void showDoors(bool) override {}
        void showOutcome(gamble::Outcome) override {}
        void showNextButton(bool) override {}
        void showNoResponse(bool) override {}
        void debugText(const QString &) override {}
        void message(const QString &text) override { result = text; }
        QString result;
    } p;
    gamble::Engine engine;
    QHash<QString, QString> extra; // columns a test sets beside these
    explicit GambleDriver(test::ResumeTools &t)
        : p(t), engine(p, kit::Stamp::from(test::resumeParticipant())) {}
    QString name() const override { return QStringLiteral("GAMBLE1"); }
    QHash<QString, QString> columns() const override {
        // Intervals drawn at random (fixt), so the generator must go on as it stood.
        QHash<QString, QString> c{{"randomize", "1"}, {"PrimeD", "200"},
                                  {"MaskD", "300"},   {"PtTISI", "400"},
                                  {"fixt", "300"},    {"FixD", "100"},
                                  {"InputDev", "0"},  {"trials", test::patternLines("g%1,x,%2,%3", 14)}};
        // Inserting one QHash into another replaces the values on shared keys, so a test's extra
        // entries override the defaults listed above.
        c.insert(extra);
        return c;
    }
    kit::TaskSpec spec() const override { return gamble::spec(); }
    void start(const kit::Checked &d) override { engine.start(d); }
    bool done() const override { return !engine.running(); }
    void respond(VirtualClock &clock) override {
        const int t = engine.pi();
        // When the engine waits on its button, showDoors is called before the answer or the
        // time-out is given.
        if (engine.waitingForButton()) engine.showDoors();
        if (test::resumeChoice(t) == 2) { // no answer: the time limit chooses
            // The clock moves exactly the settings' limit before timeUp. A no-answer trial
            // therefore takes the same time in both runs.
            clock.advanceMs(engine.settings().limitMs());
            engine.timeUp();
            return;
        }
        clock.advanceMs(test::resumeRt(t));
        engine.choose(test::resumeChoice(t) == 0 ? gamble::kLeftKey : gamble::kRightDoor);
    }
    QString summary() const override {
        return QStringLiteral("trials %1 points %2 first interval %3 | %4")
            .arg(engine.pi())
            .arg(engine.points())
            .arg(engine.firstInterval())
            .arg(p.result);
    }
};

// Builds the driver for a task name the resume tests pass; any other name yields nullptr.
std::unique_ptr<test::ResumeDriver> makeDriver(const QString &task, test::ResumeTools &t) {
    if (task == "stopsignal") return std::make_unique<StopDriver>(t);
    if (task == "oddball") return std::make_unique<OddballDriver>(t);
    if (task == "gamble") return std::make_unique<GambleDriver>(t);
    return nullptr;
}

// For each framewidth, a gamble run is left through leaveRunAfter with 3. The reason against going
// on must be empty at framewidth 0 and must be the scanner-paced message at 3000.
TEST(ResumeGamble, AScannerPacedRunSaysItCannotGoOn) {
    for (const char *framewidth : {"0", "3000"}) {
        SCOPED_TRACE(framewidth);
        const test::LeftRun left = test::leaveRunAfter(
            [framewidth](test::ResumeTools &t) {
                auto driver = std::make_unique<GambleDriver>(t);
                driver->extra = {{"framewidth", framewidth}};
                return driver;
            },
            3);
        // ASSERT_GE ends this case when trials is negative, so the reason is checked only for a
        // run that was found.
        ASSERT_GE(left.trials, 0) << "the run left is found";
        EXPECT_EQ(left.why,
                  QString(framewidth) == "0" ? "" : "a scanner-paced run cannot go on in a new scan");
    }
}

// Expands to the kill-and-continue tests for the three task names, building each driver through
// makeDriver.
VESK_RESUME_AFTER_KILL_TESTS(makeDriver, "stopsignal", "oddball", "gamble");

} // namespace
