#pragma once
// Primed lexical decision: fixation, prime, then one of four candidate targets,
// chosen for the whole run by a list number drawn at its first trial; a left
// press answers "word", a right press "non-word". No widget: the form draws what
// the presenter asks and forwards presses.
#include "tasks/kit/responseclock.h"
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskdefinition.h"
#include "tasks/kit/taskpresenter.h"
#include "tasks/kit/trialline.h"
#include "tasks/kit/trialsequence.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace vesk::lexdec {

constexpr int kFixationMs = 500;
constexpr int kAfterResponseMs = 1000;
constexpr int kSwaps = 1200;

class Presenter : public kit::TaskPresenter {
  public:
    virtual void showFixation(bool on) = 0;
    virtual void showWord(const QString &text) = 0; // "" clears the label
    virtual void enableResponse(bool on) = 0;
};

// The definition as the task checks it at Start.
const kit::TaskSpec &spec();

// The target of a trial for the run's list number: the last of fields 6 ... 9
// whose list number (fields 11 ... 14) matches; none matching keeps the prime.
QString targetFor(const kit::CheckedLine &line, int listNumber);

class Engine : public kit::Resumable {
  public:
    Engine(Presenter &presenter, kit::Stamp stamp) : p_(presenter), stamp_(std::move(stamp)) {}
    // What a run continued after a crash goes on from: the order, the position, the list number.
    void resumeState(kit::StateArchive &a) override;
    // Starts the run over a checked definition: the order, then the first trial.
    void start(const kit::Checked &definition);
    // A press on the response button (1 left, 2 right, other 0). False when ignored.
    bool press(kit::MouseButton button);

    int pi() const { return seq_.position(); }
    int listNumber() const { return ran1_; }
    const std::vector<int16_t> &order() const { return seq_.order(); }
    bool running() const { return seq_.running(); }

  private:
    void present();
    Presenter &p_;
    kit::Stamp stamp_;
    kit::TrialSequence<> seq_;
    int ran1_ = 0;
    kit::ResponseClock clock_;
};

} // namespace vesk::lexdec
