#pragma once
// Laboratory procedures of one form: the breathing schedule (a stored beep after
// fixed waits, each interval started by the experimenter), the resting state
// (eyes-open and eyes-closed periods framed by markers) and the visual oddball
// (151 self-paced trials, one stimulus rare, answered with the mouse). No widget:
// the form draws what the presenter asks and forwards presses.
#include "tasks/kit/responseclock.h"
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskdefinition.h"
#include "tasks/kit/taskpresenter.h"
#include "tasks/kit/trialline.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace vesk::db {
class Database;
}

namespace vesk::beep {

inline constexpr const char *kBeepFile = "beep-03.wav";

// Oddball design.
constexpr int kTrials = 151;
constexpr int kSwaps = 1200;
constexpr int kRareLast = 31; // order values 0 ... 31 are the rare trials (32 of 151)
constexpr int kStimulusMs = 100;
constexpr int kAfterAnswerMs = 20;
constexpr int kBetweenTrialsMs = 2000;
constexpr double kAnswerFloorMs = 50.0;
inline constexpr const char *kSquare = "[]";
inline constexpr const char *kRound = "O";
inline constexpr const char *kCaption1 = "[]   or   O";
inline constexpr const char *kCaption2 = "O   or   []";

// Marker codes: the serial or parallel text (as a number) and the LabJack value,
// which for the stimuli depends on the oddball variant. Equal codes of different
// events are intended: recorders are set up for them.
struct MarkerCode {
    int text;
    int labjack1;
    int labjack2;
};
constexpr MarkerCode kEyesOpen{2, 3, 3};
constexpr MarkerCode kEyesClosed{3, 4, 4};
constexpr MarkerCode kSquareShown{2, 3, 4};
constexpr MarkerCode kRoundShown{5, 6, 7};
constexpr MarkerCode kLeftAnswer{7, 8, 8};
constexpr MarkerCode kRightAnswer{9, 10, 10};

// Breathing schedule.
enum class Step { Practice, Start, Time2, Time3, Time4 };
struct BreathStep {
    Step step;
    int preMs;  // wait before the beep in the "Pre" schedule
    int postMs; // ... and in the "Post" schedule
};
constexpr std::array<BreathStep, 5> kBreathSchedule{{{Step::Practice, 3000, 3000},
                                                     {Step::Start, 85000, 45000},
                                                     {Step::Time2, 35000, 85000},
                                                     {Step::Time3, 65000, 110000},
                                                     {Step::Time4, 120000, 60000}}};
enum class Schedule { None = 0, Pre = 1, Post = 2 };

inline constexpr const char *kBeepLine =
    "When you hear the beep please write down your thouhgs and rate them on the sheet";
inline constexpr const char *kRestReadyLine =
    "When you are ready, please focus on the fixation cross and then press the eyes open button";
inline constexpr const char *kCloseEyesLine =
    "Please press the button close your eyes and then close your eyes";
inline constexpr const char *kRestDoneLine = "Done with set 1";

// Buttons the procedures show and hide.
enum class Button {
    Practice,
    StartPre,
    StartPost,
    Time2,
    Time3,
    Time4,
    RestStart,
    EyesOpen,
    EyesClosed,
    Procedures, // the radio group of procedures, shown with nothing selected
    OddballStart,
    Response
};

class Presenter : public kit::TaskPresenter {
  public:
    virtual void showLine(const QString &text) = 0; // "" hides the line
    virtual void showFixation(bool on) = 0;
    virtual void showButton(Button button, bool on) = 0;
    virtual void showStimulus(const QString &text) = 0; // "" hides the panel
    virtual void setResponseCaption(const QString &caption) = 0;
    // Plays the stored beep in the background. False when there is none to play.
    virtual bool playBeep() = 0;
};

// The definition as the form checks it when shown.
const kit::TaskSpec &spec();

// The file name a stored sound is played under: its suffix follows what the bytes
// are (a sound stored under a video name plays as a sound), else the stored name.
QString playedName(const QByteArray &bytes, const QString &storedName);

// The stored beep of "veskmedia": the row named "beep-03.wav", else the last row
// holding media; empty bytes when there is none.
struct StoredSound {
    QByteArray bytes;
    QString name;
};
StoredSound storedBeep(db::Database &db);
// Stores a sound file as a new "veskmedia" row. On failure the row is cancelled
// (nothing stored) and the returned text says why; empty on success.
QString storeSound(db::Database &db, const QString &path);

// The stimulus of an order value: "[]" is rare in variant 1, "O" in variant 2.
QString stimulusFor(int orderValue, int whichball);

class Engine : public kit::Resumable {
  public:
    Engine(Presenter &presenter, kit::Stamp stamp) : p_(presenter), stamp_(std::move(stamp)) {}
    // The definition's values: marker kind and the resting periods.
    void setDefinition(const kit::Checked &definition);
    // Only the oddball stores trials: its variant, order and position. A continued
    // run goes on with these whatever variant its Start was given.
    void resumeState(kit::StateArchive &a) override;

    // Breathing: one step of the schedule ("Start Pre" / "Start Post" pick the schedule).
    void breathStep(Step step, Schedule start = Schedule::None);
    Schedule schedule() const { return prepost_; }

    // Resting state.
    void restStart();
    void eyesOpen();
    void eyesClosed();

    // Oddball: variant 1 or 2, then one answer per trial. False when ignored.
    void oddballStart(int whichball);
    bool answer(kit::MouseButton button);

    int pi() const { return pi_; }
    int rnum1() const { return rnum1_; }
    int whichball() const { return whichball_; }
    const std::vector<int16_t> &order() const { return order_; }
    bool oddballRunning() const { return running_; }

  private:
    void marker(const MarkerCode &code);
    void present();
    void logAnswer(int code, double rt);

    Presenter &p_;
    kit::Stamp stamp_;
    QString name_;
    int eeg_ = 0;
    int primeD_ = 0, maskD_ = 0;
    Schedule prepost_ = Schedule::None;
    int whichball_ = 1;
    int pi_ = 0;
    int rnum1_ = 0, rnum2_ = 0;
    std::vector<int16_t> order_;
    kit::ResponseClock clock_{kAnswerFloorMs};
    bool running_ = false;
};

} // namespace vesk::beep
