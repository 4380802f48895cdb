#pragma once
// Picture rating and recognition: each trial shows a picture briefly, then asks
// for a pleasantness rating (study) or a clarity rating with old/new and
// remember/know/guess judgements (recognition); "Next" records the answers as
// one response code. No widget: the form draws what the presenter asks.
#include "tasks/kit/responseclock.h"
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskdefinition.h"
#include "tasks/kit/taskpresenter.h"
#include "tasks/kit/trialline.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace vesk::mprime {

constexpr int kStartWaitMs = 500;
constexpr int kSwaps = 1200;
// Trial-line parts: st, sb, sfoe, sstop, sftype, ssoa (the rest of the line).
constexpr int kParts = 6;
constexpr int kStudy = 1;       // sfoe: pleasantness only
constexpr int kRecognition = 2; // sfoe: clarity, old/new, remember/know/guess
constexpr int kNew = 1;         // old/new index of "New"
constexpr int kGuess = 2;       // remember/know/guess index of "Guess"

class Presenter : public kit::TaskPresenter {
  public:
    virtual void showFixation(bool on) = 0;
    // The picture named `name` into the panel (empty when there is none).
    virtual void loadPicture(const QString &name) = 0;
    virtual void showPicture(bool on) = 0;
    // The choices for a trial kind: the rating with its caption, and for a
    // recognition trial the two judgements; once shown they stay shown.
    virtual void showChoices(int sfoe) = 0;
    // All three choices with no item selected.
    virtual void clearChoices() = 0;
    virtual void hubResults(const QString &accuracy, const QString &meanRt) = 0;
};

const kit::TaskSpec &spec();
// One message for a line whose `ssoa` part holds a comma (it is then no number),
// or "" when every line has its six parts.
QString checkParts(const kit::Checked &definition);

// The response code: rating 1 ... 10, old/new and remember/know/guess indices.
int responseCode(int rating, int oldNew, int remKnow);

struct Answer {
    int rating = -1; // item index 0 ... 9, -1 none
    int oldNew = -1;
    int remKnow = -1;
};

class Engine : public kit::Resumable {
  public:
    Engine(Presenter &presenter, kit::Stamp stamp) : p_(presenter), stamp_(std::move(stamp)) {}
    void start(const kit::Checked &definition);
    // What a run continued after a crash goes on from: the order and the position.
    void resumeState(kit::StateArchive &a) override;
    enum class Next { Recorded, Incomplete, Ignored };
    // "Next" with the choices as they stand.
    Next next(Answer answer);

    bool running() const { return running_; }
    bool waiting() const { return waiting_; }
    int pi() const { return pi_; }
    int sfoe() const;
    const std::vector<int16_t> &order() const { return ra_; }

  private:
    const kit::CheckedLine &line() const;
    void present();

    Presenter &p_;
    kit::Stamp stamp_;
    std::vector<kit::CheckedLine> lines_;
    std::vector<int16_t> ra_;
    int fixd_ = 0, primeD_ = 0;
    int pi_ = 0;
    bool running_ = false;
    bool waiting_ = false; // a trial's choices wait for "Next"
    kit::ResponseClock clock_{0.0};
};

} // namespace vesk::mprime
