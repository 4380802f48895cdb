#pragma once
// Word-pair relatedness: a first word, the space bar brings the second word, and
// keypad 1 (related) or keypad 3 (unrelated) judges the pair. The reaction time is
// counted on the millisecond tick count from the second word; the cycle-counter
// time is shown beside it. No widget: the form draws what the presenter asks.
#include "tasks/kit/responseclock.h"
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskdefinition.h"
#include "tasks/kit/taskpresenter.h"
#include "tasks/kit/trialline.h"
#include "tasks/kit/trialsequence.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace vesk::ginhib {

constexpr int kFirstTrialDelayMs = 500;
constexpr int kSwaps = 1200;
constexpr int kResponseRelated = 1;   // keypad 1
constexpr int kResponseUnrelated = 2; // keypad 3
constexpr int kClassUnrelated = 1;
constexpr int kClassRelated = 2;

class Presenter : public kit::TaskPresenter {
  public:
    virtual void showFixation(bool on) = 0;
    virtual void showFirstWord(const QString &text) = 0;  // "" hides the box
    virtual void showSecondWord(const QString &text) = 0; // "" hides the box
    // The last response's times: by the cycle counter and by the tick count.
    virtual void showTimes(double cycleMs, int64_t tickMs) = 0;
    // The "Attention!" box with its text.
    virtual void attention(const QString &text) = 0;
    // The run's results for the hub: percent correct and mean reaction time.
    virtual void results(double accuracyPercent, double meanRtMs) = 0;
};

// The definition as the task checks it at Start.
const kit::TaskSpec &spec();

// One trial line: the first five fields, and the rest of the line as `ssoa`.
struct Trial {
    QString st, sb, sstop, sftype, ssoa;
    int sfoe = 0; // pair class, also the wait after the space bar in ms
};
Trial trialFrom(const kit::CheckedLine &line);

// A response is correct when it names the pair's class.
bool isCorrect(int pairClass, int response);

enum class KeyOutcome { Ignored, SecondWord, Answered, Attention };

class Engine : public kit::Resumable {
  public:
    Engine(Presenter &presenter, kit::Stamp stamp) : p_(presenter), stamp_(std::move(stamp)) {}
    // What a run continued after a crash goes on from: the order, the position and the tallies.
    void resumeState(kit::StateArchive &a) override;
    // Calibrates the cycle counter, orders the list and shows the first trial.
    void start(const kit::Checked &definition);
    KeyOutcome key(const kit::KeyPress &key);

    bool running() const { return seq_.running(); }
    int pi() const { return seq_.position(); }
    int correct() const { return correct_; }
    const std::vector<int16_t> &order() const { return seq_.order(); }

  private:
    void secondWord();
    void answer(int response);
    void logTrial(int response, int64_t rtMs);
    void finish();
    void present();
    const Trial &trial() const { return seq_.current(); }

    Presenter &p_;
    kit::Stamp stamp_;
    kit::TrialSequence<Trial> seq_;
    int fixMs_ = 0;
    int correct_ = 0;
    double rtSum_ = 0;
    bool secondShown_ = false;
    uint32_t crosstime_ = 0; // tick count at the second word
    uint64_t nct_ = 0;       // cycle counter at the second word
};

} // namespace vesk::ginhib
