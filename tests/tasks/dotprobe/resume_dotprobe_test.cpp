// Continuing a run after a crash: the approach-avoidance task (keyboard and
// joystick) and the picture-memory dot probe, each killed with SIGKILL at a
// random point in a real process and continued, compared with an uninterrupted
// run of the same seed and the same responses in virtual time.
#include "app/clock.h"
#include "support/resumeharness.h"
#include "tasks/dotprobe/aatengine.h"
#include "tasks/dotprobe/peltoengine.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

using namespace vesk;

namespace {

// Raw axis values for a bar step.
int raw(int step) {
    // Scales a bar step to a raw axis value, for example step 9 → 9 × 6553.5 = 58981.5, which
    // truncates to 58981.
    return static_cast<int>(step * 6553.5);
}
// Centre value of the raw axis, used to put the stick back at rest.
constexpr int kMid = 32768;

// AatDriver runs the approach-avoidance engine with either keyboard or joystick input. Its
// presenter draws nothing and only remembers whether the engine asked for the next trial.
struct AatDriver : test::ResumeDriver {
    struct P : test::RunPresenter<aat::Presenter> {
        using RunPresenter::RunPresenter;
        void loadTrial(int, const QString &) override {}
        void showPicture(bool) override {}
        void setPictureSize(int) override {}
        void showFixation(bool) override {}
        void showBars(int, int) override {}
        void showButtons(int) override {}
        void showCurrent(const QString &) override {}
        void showSummary(const QString &) override {}
        void showDebug(const QString &) override {}
        void togglePanel(int) override {}
        void queueNextTrial() override { queued = true; }
        bool queued = false;
    } p;
    aat::Engine engine;
    bool joystick;
    AatDriver(test::ResumeTools &t, bool joystickMode)
        : p(t), engine(p, kit::Stamp::from(test::resumeParticipant())), joystick(joystickMode) {}
    QString name() const override { return joystick ? QStringLiteral("AATJOY") : QStringLiteral("AATKEY"); }
    // Builds 16 trials as "id, i%3+1, (i/2)%2+1, picture"; for example, i = 5 gives
    // "id5,3,1,pic5".
    QHash<QString, QString> columns() const override {
        QStringList trials;
        for (int i = 0; i < 16; ++i)
            trials << QStringLiteral("id%1,%2,%3,pic%1").arg(i).arg(i % 3 + 1).arg((i / 2) % 2 + 1);
        // InputDev is 300 for the joystick run and 1 for the keyboard run.
        return {{"randomize", "1"}, {"InputDev", joystick ? "300" : "1"},
                {"FixD", "200"},    {"Leaveon", "1"},
                {"MinRT", "100"},   {"MaxRT", "3000"},
                {"break", "5"},     {"trials", trials.join('\n')}};
    }
    kit::TaskSpec spec() const override { return aat::spec(); }
    void start(const kit::Checked &d) override { engine.start(d); }
    bool done() const override { return !engine.running(); }
    // Answer 0 pulls, 1 pushes, 2 moves sideways.
    void respond(VirtualClock &clock) override {
        if (joystick)
            stick(clock);
        else
            keys(clock);
    }
    // Re-centres the stick, then starts the next trial (a queued next-trial click, or button 1)
    // and releases button 0. After the response time it moves the stick: down to raw(9) for choice
    // 0, up to 0 for choice 1, and sideways to x = 0 for choice 2.
    void stick(VirtualClock &clock) {
        engine.move(kMid, kMid);
        // std::exchange reads and clears the queued flag in one step, so each request is answered
        // only once.
        if (std::exchange(p.queued, false))
            engine.nextTrialClick();
        else
            engine.buttonDown(1);
        engine.buttonUp(0);
        if (!engine.pictureUp()) return; // no trial left: the run ended
        const int t = engine.pi();
        clock.advanceMs(test::resumeRt(t));
        const int c = test::resumeChoice(t);
        engine.move(c == 2 ? 0 : kMid, c == 0 ? raw(9) : c == 1 ? 0 : kMid);
    }
    // Four presses of the arrow key carry the bar to its end. After the response time, a space
    // press answers.
    void keys(VirtualClock &clock) {
        const int t = engine.pi();
        const int c = test::resumeChoice(t);
        const Qt::Key k = c == 0 ? Qt::Key_Down : c == 1 ? Qt::Key_Up : Qt::Key_Left;
        for (int step = 0; step < 4; ++step)
            engine.key(kit::KeyPress{k});
        clock.advanceMs(test::resumeRt(t));
        engine.key(kit::KeyPress{Qt::Key_Space}); // any key at an end answers
    }
    // Packs the trial count, the correct total, the elapsed time and the summary text into one
    // line, with newlines turned into " | ", so two runs can be compared as strings.
    QString summary() const override {
        return QStringLiteral("trials %1 correct %2 last %3 | %4")
            .arg(engine.pi())
            .arg(engine.scores().totaccu)
            .arg(engine.elapsed())
            .arg(engine.summaryText().replace('\n', QStringLiteral(" | ")));
    }
};

struct PeltoDriver : test::ResumeDriver {
    struct P : test::RunPresenter<pelto::Presenter> {
        using RunPresenter::RunPresenter;
        void showFixation(bool) override {}
        void loadPair(const QString &, const QString &) override {}
        void showPair(bool) override {}
        void loadMemory(const QString &, const QString &) override {}
        void showMemoryImage(bool) override {}
        void showMemoryPanel(bool) override {}
        void showProbe(const QString &, bool) override {}
        void hideProbe() override {}
        void showResponseButton(bool) override {}
        // The answer depends only on the trial index (No whenever pi is a multiple of 3), so a
        // continued run answers exactly like the uninterrupted one.
        bool askSamePicture() override { return engine->pi() % 3 != 0; }
        void experimenterBreak() override { ++breaks; }
        // The engine pointer is set in the driver's constructor body. p is built before engine, so
        // it cannot be passed at p's construction.
        const pelto::Engine *engine = nullptr;
        int breaks = 0;
    } p;
    pelto::Engine engine;
    explicit PeltoDriver(test::ResumeTools &t)
        : p(t), engine(p, kit::Stamp::from(test::resumeParticipant())) {
        p.engine = &engine;
    }
    QString name() const override { return QStringLiteral("PELTOP"); }
    // Fourteen trial lines are built from the pattern, with randomizing on and an experimenter
    // break after every 6 trials.
    QHash<QString, QString> columns() const override {
        return {{"randomize", "1"},
                {"FixD", "200"},
                {"PrimeD", "300"},
                {"break", "6"},
                {"trials", test::patternLines("top%1,bottom%1,%2,%2,%3,40,mem%1,test%1,x", 14)}};
    }
    kit::TaskSpec spec() const override { return pelto::spec(); }
    void start(const kit::Checked &d) override { engine.start(d); }
    bool done() const override { return !engine.running(); }
    // Waits the response time for this trial, then presses the right button for choice 1 and the
    // left button otherwise.
    void respond(VirtualClock &clock) override {
        const int t = engine.pi();
        clock.advanceMs(test::resumeRt(t));
        engine.press(test::resumeChoice(t) == 1 ? kit::MouseButton::Right : kit::MouseButton::Left);
    }
    // The summary includes the trial order, so a continued run must also reproduce the shuffled
    // order.
    QString summary() const override {
        QStringList order;
        for (int16_t i : engine.order())
            order << QString::number(i);
        return QStringLiteral("trials %1 order %2").arg(engine.pi()).arg(order.join(' '));
    }
};

// Maps a task name to a fresh driver and returns nullptr for any unknown name.
std::unique_ptr<test::ResumeDriver> makeDriver(const QString &task, test::ResumeTools &t) {
    if (task == "aatkeys") return std::make_unique<AatDriver>(t, false);
    if (task == "aatstick") return std::make_unique<AatDriver>(t, true);
    if (task == "pelto") return std::make_unique<PeltoDriver>(t);
    return nullptr;
}

// Registers the kill-and-continue tests for the three driver names that makeDriver accepts.
VESK_RESUME_AFTER_KILL_TESTS(makeDriver, "aatkeys", "aatstick", "pelto");

} // namespace
