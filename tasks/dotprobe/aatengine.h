#pragma once
// Approach-avoidance task: a picture in a coloured frame; the frame colour asks
// for a pull (approach) or a push (avoid) of the stick, and the trial ends when
// the stick reaches an end of its travel. The stick is modelled as two bars of
// steps 1 ... 10 with 5 the centre. In joystick mode a trial starts when the
// stick is centred and button 1 is pressed (or on the queued next-trial click);
// in keyboard mode the arrow keys move the bars and any key at an end responds.
// No widget: the form draws what the presenter asks and forwards stick and keys.
#include "tasks/kit/responseclock.h"
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskdefinition.h"
#include "tasks/kit/taskpresenter.h"
#include "tasks/kit/trialline.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace vesk::aat {

// Stick model.
constexpr int kCentre = 5;
constexpr int kMinStep = 1;
constexpr int kMaxStep = 10;
constexpr int kPushEnd = 1; // forward bar: pushed fully away; sideways bar: left end
constexpr int kPullEnd = 9; // forward bar: pulled; sideways bar: right end
constexpr int kAxisMax = 65535;
// Picture: 400 px at the centre, 80 px more or less per step.
constexpr int kStartSize = 400;
constexpr int kScale = 80;
// Timing.
constexpr int kPollMs = 10;               // joystick poll period
constexpr int kKeyboardFixationMs = 1500; // "+" before a keyboard-mode picture
constexpr int kSwaps = 1200;
// Markers: onsets by category and colour, responses by end position.
constexpr int kMarkerPushed = 10;
constexpr int kMarkerPulled = 11;
constexpr int kMarkerLeft = 12;
constexpr int kMarkerRight = 13;
// Trial-line fields (0-based): logged id, category, colour, picture name.
constexpr int kFieldCategory = 1;
constexpr int kFieldColour = 2;
constexpr int kFieldPicture = 3;
// Colours that ask for a movement (only these are scored).
constexpr int kColourPull = 1;
constexpr int kColourPush = 2;
constexpr int kCategories = 3;

class Presenter : public kit::TaskPresenter {
  public:
    // The next trial's frame colour (1 ... 5) and picture (cleared when missing).
    virtual void loadTrial(int colour, const QString &picture) = 0;
    virtual void showPicture(bool on) = 0;
    // Picture width and height in px, kept centred.
    virtual void setPictureSize(int px) = 0;
    virtual void showFixation(bool on) = 0;
    // The two bars: forward/back and sideways.
    virtual void showBars(int forward, int sideways) = 0;
    virtual void showButtons(int buttons) = 0;
    // Experimenter displays: "Current trial", "Summary", the debug text.
    virtual void showCurrent(const QString &text) = 0;
    virtual void showSummary(const QString &text) = 0;
    virtual void showDebug(const QString &text) = 0;
    // Which experimenter display is shown: 0 current trial, 1 summary, 2 debug.
    virtual void togglePanel(int panel) = 0;
    // Queues a click on the next-trial button, handled after the current event.
    virtual void queueNextTrial() = 0;
};

// The definition as the task checks it at Start.
const kit::TaskSpec &spec();

// The onset marker of a category (1 ... 3) and colour; 0 for other combinations.
int onsetMarker(int category, int colour);
// The step a raw axis value (0 ... 65535) gives, clamped to the bar's range.
int stepOf(int raw);

// Running scores for the experimenter displays.
struct Scores {
    int accu = 0;
    int totaccu = 0;
    double meanrt = 0;
    std::array<double, kCategories> rtpull{}, rtpush{}, npull{}, npush{};
};

class Engine : public kit::Resumable {
  public:
    Engine(Presenter &presenter, kit::Stamp stamp) : p_(presenter), stamp_(std::move(stamp)) {}
    // What a run continued after a crash goes on from: the order, the position,
    // the scores and the run clock.
    void resumeState(kit::StateArchive &a) override;

    // Starts a run over a checked definition; no picture is shown yet.
    void start(const kit::Checked &definition);
    // Joystick 1: raw position (0 ... 65535 each) and button flags (bit 0 button 1).
    void move(int rawX, int rawY);
    void buttonDown(int buttons);
    void buttonUp(int buttons);
    // The next-trial button: starts the next trial when the stick is centred.
    void nextTrialClick();
    // A key at form level. True when used.
    bool key(const kit::KeyPress &key);
    // The form was left mid-run.
    void stop() { running_ = false; }

    bool running() const { return running_; }
    bool keyboardMode() const { return keyboard_; }
    bool pictureUp() const { return starttime_ == 1; }
    int pi() const { return pi_; }
    int forward() const { return forward_; }
    int sideways() const { return sideways_; }
    double elapsed() const { return elapsed_; }
    const Scores &scores() const { return scores_; }
    const std::vector<int16_t> &order() const { return ra_; }

    QString currentText() const;
    QString summaryText() const;
    QString debugText() const;

  private:
    struct Trial {
        QString line;
        int category = 0;
        int colour = 0;
        QString picture;
    };
    const Trial &current() const;
    bool centred() const;
    bool atEnd() const;
    void setBars(int forward, int sideways);
    bool beginTrial();
    void record();
    void docalcs();
    void dodebug();
    void showScores();
    void joystickPause();
    void keyboardNext();
    void keyboardPresent();
    void end();

    Presenter &p_;
    kit::Stamp stamp_;
    QString name_;
    std::vector<Trial> trials_;
    std::vector<int16_t> ra_;
    int leaveon_ = 0, fixd_ = 0, pauseMs_ = 0, minRT_ = 0, maxRT_ = 0, break_ = 0;
    bool keyboard_ = true;
    bool running_ = false;
    int pi_ = 0;
    int starttime_ = 0;
    int forward_ = kCentre, sideways_ = kCentre;
    double elapsed_ = 0;
    int64_t runStart_ = 0;
    Scores scores_;
    kit::ResponseClock clock_;
};

} // namespace vesk::aat
