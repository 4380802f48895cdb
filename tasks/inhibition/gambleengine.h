#pragma once
// Two-door choice game: doors, a choice (key, door click or the time limit's
// automatic choice), a fixation, the outcome arrow fixed in advance by the trial
// line, then the interval. In scanner-paced mode every trial is padded to a fixed
// length. No widget: the form draws what the presenter asks and forwards input.
#include "tasks/kit/responseclock.h"
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskdefinition.h"
#include "tasks/kit/taskpresenter.h"
#include "tasks/kit/trialline.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace vesk::gamble {

constexpr int kDefaultLimitMs = 4000; // choice time limit unless framewidth sets one
constexpr int kNoResponseMs = 750;    // "No response" screen after a timed-out trial
constexpr int kMaxTrials = 1001;
constexpr int kSwaps = 1200;
constexpr int kMaxDurationMs = 3'600'000; // longest wait a definition may ask for
constexpr int kWinPoints = 2;
constexpr int kLossPoints = -1;

constexpr int kMarkerFixation = 1; // at the start and after each outcome
constexpr int kMarkerDoors = 2;    // before the first trial and at every door onset
constexpr int kMarkerWin = 3;
constexpr int kMarkerLoss = 4;
constexpr int kMarkerChoice = 5;

// Choice codes as logged.
constexpr int kLeftKey = 1;
constexpr int kRightKey = 2;
constexpr int kLeftDoor = 3;
constexpr int kRightDoor = 4;
constexpr int kTimedOutCode = 9; // shown in the debug text only

// Trial-line fields that are interpreted (0-based); the rest is only logged.
constexpr int kOutcomeFieldA = 2;
constexpr int kOutcomeFieldB = 3;

inline constexpr const char *kPointsText = "  Total points : ";
inline constexpr const char *kNoResponseText = "No response";

enum class Outcome { None, Win, Loss };

class Presenter : public kit::TaskPresenter {
  public:
    virtual void showFixation(bool on) = 0;
    virtual void showDoors(bool on) = 0;
    virtual void showOutcome(Outcome outcome) = 0; // None hides the arrow
    virtual void showNextButton(bool on) = 0;      // "Click for Next Round"
    virtual void showNoResponse(bool on) = 0;      // silver screen with "No response"
    virtual void debugText(const QString &text) = 0;
};

// The definition as the task checks it at Start.
const kit::TaskSpec &spec();

// A loss when fields 2 and 3 are both "1" or both "2"; a win otherwise.
Outcome outcomeOf(const kit::CheckedLine &line);
// The choice the time limit makes for a trial, or none (the trial waits for a key).
std::optional<int> automaticChoice(const kit::CheckedLine &line, int inputDev);

struct Settings {
    int randomize = 0;
    int primeD = 0, maskD = 0, ptTisi = 0, fixt = 0, fixD = 0;
    int framewidth = 0;
    QString framewidthText;
    bool fmri = false;
    int inputDev = 0;
    QString name;
    bool scannerPaced() const { return framewidth >= 1; }
    int limitMs() const { return scannerPaced() ? framewidth : kDefaultLimitMs; }
    static Settings of(const kit::Checked &definition);
};

class Engine : public kit::Resumable {
  public:
    Engine(Presenter &presenter, kit::Stamp stamp) : p_(presenter), stamp_(std::move(stamp)) {}
    // What the next trial needs: order, position, points, the intervals and the
    // run's clock, kept as time since the run began.
    void resumeState(kit::StateArchive &a) override;
    // A scanner-paced run cannot go on: its scan ended with it.
    QString cannotResume() const override;

    // Starts the run: the order, the fixation, the first interval, then the doors
    // (scanner mode) or the "Click for Next Round" button.
    void start(const kit::Checked &definition);
    // Shows the doors and starts the choice clock and the time limit.
    void showDoors();
    // A choice while the doors show. False when ignored (doors not shown, under the
    // floor, or the run is over).
    bool choose(int code) { return choose(code, false); }
    // The time limit ran out: the automatic choice, or nothing for other InputDev values.
    bool timeUp();

    const Settings &settings() const { return s_; }
    bool running() const { return running_; }
    bool doorsShown() const { return clock_.running(); }
    bool waitingForButton() const { return waitingForButton_; }
    int points() const { return points_; }
    int pi() const { return pi_; }
    const std::vector<int16_t> &order() const { return ra_; }
    int firstInterval() const { return firstIti_; }

  private:
    bool choose(int code, bool timedOut);
    const kit::CheckedLine &line() const;
    int drawInterval() const;
    void offerNext();
    void presentOutcome(Outcome outcome);
    void logTrial(int code, double rt);
    int padTrial(bool timedOut); // returns the padding waited
    void debug(int code, double rt, int pad, bool timedOut);
    void finish();
    qint64 sinceStart() const;

    Presenter &p_;
    kit::Stamp stamp_;
    Settings s_;
    std::vector<kit::CheckedLine> lines_;
    std::vector<int16_t> ra_;
    kit::ResponseClock clock_;
    int pi_ = 0;
    int points_ = 0;
    int firstIti_ = 0;      // the interval waited before the first trial
    int lastIti_ = 0;       // the interval waited in the current trial
    uint32_t runStart_ = 0; // tick count at the start of the run
    qint64 choiceTime_ = 0; // the choice's (or the padded trial end's) ms since the start
    qint64 prevEnd_ = 0;    // the end of the trial before the current one
    qint64 lastEnd_ = 0;    // the end of the last finished trial
    qint64 trialLength_ = 0;
    bool running_ = false;
    bool waitingForButton_ = false;
};

} // namespace vesk::gamble
