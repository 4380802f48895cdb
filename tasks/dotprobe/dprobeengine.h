#pragma once
// Dot probe: two stimuli (pictures or words) above and below, or left and right,
// then a probe letter "E" or "F" where one of them was; the participant answers
// with a mouse button, a key or a joystick button. Scores per condition, a level
// that rises with good trials, an optional scanner-paced schedule and a response
// timeout. No widget: the form draws what the presenter asks and forwards input.
#include "tasks/kit/responseclock.h"
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskdefinition.h"
#include "tasks/kit/taskpresenter.h"
#include "tasks/kit/trialline.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace vesk::dprobe {

// Timing (ms).
constexpr int kStartWaitMs = 1000;      // after Start, before the first trial
constexpr int kNextTrialWaitMs = 5;     // between a response and the next fixation
constexpr int kJitterBaseMs = 500;      // the extra fixation wait when fixt > 1: this + 0 ... fixt-1
constexpr int kSideProbeMs = 100;       // the probe's duration in the left/right modes
constexpr int kSidePrimeSpreadMs = 200; // left/right modes: stimulus time PrimeD + 0 ... 199 - 100
constexpr int kTimerIntervalMs = 5;     // joystick and timeout poll
constexpr int kTimeoutMs = 1000;        // no response within this: the trial times out
constexpr int kTimeoutExtraWaitMs = 500;
constexpr double kGoodMinMs = 200; // a good trial's reaction time lies strictly between
constexpr double kGoodMaxMs = 2000;
constexpr int kSwaps = 1200;
constexpr int kMaxTrials = 1001;

// Response codes in the trial line.
constexpr int kRespOther = 0;
constexpr int kRespLeft = 1;  // "E"
constexpr int kRespRight = 2; // "F"
constexpr int kRespTimeout = 9;

// Joystick buttons read by the poll (bit masks of the button state).
constexpr unsigned kJoyButtonLeft = 0x20;  // button 6
constexpr unsigned kJoyButtonRight = 0x80; // button 8

// Markers: serial and parallel ports get this text for every event; the LabJack
// gets the event's own value.
constexpr int kSerialMarker = 1;
constexpr int kMarkFixation = 2;
constexpr int kMarkResponseLeft = 13;
constexpr int kMarkResponseRight = 14;
constexpr int kMarkTimeout = 17;
// The stimulus marker of a pair type with the probe at the top, or 0 for a type without one
// (the bottom's value is one more).
int stimulusMarker(const QString &sftype);
// The probe marker of a probe letter at the top, or 0 (the bottom's value is one more).
int probeMarker(const QString &sfoe);

enum class Mode {
    Vertical = 0,
    Words = 1,
    Nothing = 2,
    IdioWords = 3,
    IdioPictures = 4,
    Side = 5,
    SideJoystick = 6
};
bool showsPictures(int mode);
bool showsWords(int mode);
bool isSide(int mode); // left and right, black full screen, short probe

// The definition as the task checks it at Start.
const kit::TaskSpec &spec();

struct Settings {
    int mode = 0;
    int randomize = 0;
    int fixD = 0, fixt = 0, primeD = 0;
    int framewidth = 0; // > 0: scanner-paced trial length and the timeout timer
    QString framewidthText;
    int inputDev = 1;
    int breakEvery = 0; // 0: no rest message
    int alevelchange = 0;
    int doubleS = 0;
    int eeg = 0;
    QString name;
    static Settings from(const kit::Checked &definition);
};

// Condition means, by stimulus above (d threat, n neutral), below, and probe place.
enum Condition { Dnt, Dnb, Ndt, Ndb, Nnt, Nnb, kConditions };
// The condition of a pair type and probe place; kConditions when the type has none.
Condition conditionOf(const QString &sftype, bool probeTop);

// What a continued game carries and what a summary row stores.
struct Stats {
    int level = 0;
    int levelchange = 0;
    int totn = 0;       // trials of the continued game
    int totcorrect = 0; // good trials
    double accuracy = 0;
    double overallrt = 0, overallrt2 = 0;
    std::array<double, kConditions> mean{};
    std::array<int, kConditions> count{};
};

// A run's summary row ("dpsummary").
struct Summary {
    Stats stats;
    int trials = 0;        // tottrials
    double accuracy = 0;   // proportion correct of the trials played
    double meanTickRt = 0; // mean tick-count reaction time
};

enum class Source { Mouse, Key, Joystick, Timeout };

class Presenter : public kit::TaskPresenter {
  public:
    virtual void showFixation(bool on) = 0;
    // Pictures by name (a missing one clears its image), words, or nothing (mode 2).
    virtual void loadStimuli(int mode, const QString &top, const QString &bottom) = 0;
    virtual void showStimuli(bool on) = 0;
    virtual void showProbe(const QString &letter, bool top) = 0;
    virtual void hideProbe() = 0;
    virtual void showResponseButton(bool on) = 0;
    // Stimulation before the pair: the analogue pulse, then the digital level.
    virtual void stimulate(const QString &tmslevel) = 0;
    // The run's last trial is scored: store the summary and show the results.
    virtual void runEnded(const Summary &summary) = 0;
};

class Engine : public kit::Resumable {
  public:
    Engine(Presenter &presenter, kit::Stamp stamp) : p_(presenter), stamp_(std::move(stamp)) {}
    // What a run continued after a crash goes on from: the order, the position, the
    // level and statistics, the tallies and the scanner clock.
    void resumeState(kit::StateArchive &a) override;
    // A scanner-paced run (framewidth) cannot go on: its scan has ended with it.
    QString cannotResume() const override;

    // Starts a run: the order, then the first trial. `carried`: the level kept in
    // this program session, or a whole continued game when `savedGame`.
    void start(const kit::Checked &definition, const Stats &carried, bool savedGame);
    // One response; false when ignored (not waiting, under the floor, or re-entered).
    bool respond(Source source, int code);
    // The 5 ms poll: joystick buttons held now, then the timeout count.
    void tick(unsigned buttons);

    // The form was left mid-run: nothing more is presented or scored.
    void stop();

    bool running() const { return running_; }
    bool waiting() const { return running_ && clock_.running(); }
    bool timerOn() const { return timerOn_; }
    int pi() const { return pi_; }
    int trialCount() const { return static_cast<int>(lines_.size()); }
    const std::vector<int16_t> &order() const { return ra_; }
    const Settings &settings() const { return s_; }
    const Stats &stats() const { return stats_; }
    int correct() const { return accu_; }
    int lastCode() const { return lastCode_; }
    double overallSd() const;
    // The summary of what was played so far (a run left before its end).
    Summary summary() const;
    QString debugText() const;

  private:
    const kit::CheckedLine &line() const;
    void present(bool first);
    void showStimulusPair(const kit::CheckedLine &l);
    void showProbe(const kit::CheckedLine &l);
    int responseCode(Source source, int code) const;
    void pace();
    void record(int code, double rt);
    void score(int code, double rt);
    void goodTrial(double rt);
    void moveOn();
    void sendMarker(int value);
    void setTimer(bool on);
    double tickNow() const;

    Presenter &p_;
    kit::Stamp stamp_;
    Settings s_;
    std::vector<kit::CheckedLine> lines_;
    std::vector<int16_t> ra_;
    Stats stats_;
    kit::ResponseClock clock_;
    int pi_ = 0;
    int accu_ = 0;
    double meanrt_ = 0;
    double crosstime_ = 0, fmriconst_ = 0;
    double runningtime_ = 0, lasttottime_ = 0, jittertime_ = 0;
    double lastRt_ = 0;
    int totalTime_ = 0;
    int lastMarker_ = 0;
    int lastCode_ = 0;
    bool running_ = false;
    bool busy_ = false;
    bool timerOn_ = false;
    bool timedOut_ = false;
};

} // namespace vesk::dprobe
