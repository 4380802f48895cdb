#pragma once
// Selective stop signal: a cue, two texts in the outer or the inner pair of
// circles, on stop trials a red "X" after a stop-signal delay, and a response of
// one or two held keys (Ctrl with Right, Alt with Left) classified into a code.
// The delays of the two sides move by 50 ms on every trial after the first. No
// widget: the form draws what the presenter asks and passes the keys held.
#include "tasks/kit/responseclock.h"
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskdefinition.h"
#include "tasks/kit/taskpresenter.h"
#include "tasks/kit/trialline.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace vesk::stopsignal {

constexpr int kCueMs = 1000;
constexpr int kAfterCueMs = 1000;
constexpr int kStartDelayMs = 150;
constexpr int kDelayStepMs = 50;
constexpr double kDacVolts = 3.0;

// Trial fields (0-based) the task reads.
constexpr int kLeftField = 1;
constexpr int kRightField = 2;
constexpr int kPlaceField = 3;
constexpr int kStopField = 4;
constexpr int kCueField = 6;

// The keys held at a response.
enum HeldKey : unsigned {
    kCtrl = 1,
    kAlt = 2,
    kLeft = 4,
    kRight = 8,
    kOtherModifier = 16, // Shift, Meta ...: no response is held with it
};

class Presenter : public kit::TaskPresenter {
  public:
    virtual void showFixation(bool on) = 0;
    virtual void showCue(const QString &text) = 0; // "" hides it
    // The texts in the outer (place 1) or the inner pair of circles.
    virtual void showStimuli(bool outer, const QString &left, const QString &right) = 0;
    virtual void hideStimuli() = 0; // the four texts and the "X"
    virtual void showStopSignal() = 0;
    virtual void showHint(const QString &text) = 0;
    virtual void showFeedback(const QString &text) = 0;
};

// The definition as the task checks it at Start.
const kit::TaskSpec &spec();

QString cueText(int cue);
// The line under the circles once the trial is shown.
QString hintText(bool stop, int place, int cue);

struct Response {
    int code = 0;
    QString feedback; // the code and its text, as the feedback line shows it
};
// The response the held keys give on a trial of this place (1 outer, any other
// value inner), stop flag and cue; nothing when no rule matches (the trial waits).
// The keys held must be exactly those of a rule.
std::optional<Response> classify(unsigned held, int place, bool stop, int cue);

// The delays after a trial of `place` that follows a response `code`.
struct Delays {
    int right = kStartDelayMs;
    int left = kStartDelayMs;
};
Delays updateDelays(Delays d, int place, int code);

class Engine : public kit::Resumable {
  public:
    Engine(Presenter &presenter, kit::Stamp stamp) : p_(presenter), stamp_(std::move(stamp)) {}
    // The list is always run in its order.
    void start(const kit::Checked &definition);
    // What the next trial needs: its position, the last response and both delays.
    void resumeState(kit::StateArchive &a) override;
    // A key went down with `held` keys held. False when it was ignored: no run,
    // under the floor, or no rule matches.
    bool key(unsigned held);

    bool running() const { return running_; }
    int pi() const { return pi_; }
    int lastCode() const { return lastCode_; }
    const Delays &delays() const { return delays_; }

  private:
    void present();
    void stopSignalAndDelay(const kit::CheckedLine &line);
    void record(const Response &r, double rtMs);
    const kit::CheckedLine &line() const { return lines_[static_cast<size_t>(pi_)]; }

    Presenter &p_;
    kit::Stamp stamp_;
    std::vector<kit::CheckedLine> lines_;
    int fixMs_ = 0;
    int pi_ = 0;
    int lastCode_ = 0;
    Delays delays_;
    bool running_ = false;
    kit::ResponseClock clock_;
};

// Analogue output 0 of the first U3 on USB set to `volts`: open, reset, queue the
// DAC request, run it. The report lines of every driver call that failed.
QStringList setDac(double volts);

} // namespace vesk::stopsignal
