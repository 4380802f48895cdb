#pragma once
// Negative priming: prime and probe displays of three letters (a target flanked
// by one distractor letter, e.g. "BAB"); the participant names the middle letter
// with a key ("s" A, "c" B, "m" C, "l" D). Each answer is logged with a code for
// how the display relates to the one before it in the pair. No widget: the form
// draws what the presenter asks and forwards keys.
#include "tasks/kit/responseclock.h"
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskdefinition.h"
#include "tasks/kit/taskpresenter.h"
#include "tasks/kit/trialline.h"
#include "tasks/kit/trialsequence.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace vesk::negp {

constexpr int kStartWaitMs = 5000;
constexpr int kSwaps = 1200;
// Trial-line parts: prime distractor, prime target, probe distractor, probe target, type.
constexpr int kFieldType = 4;
constexpr int kMinFields = 6; // the type must be followed by a comma
// Relation codes of a display to the previous display of its pair.
constexpr int kNoPrevious = 8;

class Presenter : public kit::TaskPresenter {
  public:
    // The display label: letters, "+++", "ERROR" (error = red) or "" (cleared).
    virtual void showText(const QString &text, bool error) = 0;
    // The hub's result labels.
    virtual void hubResults(const QString &meanRt, const QString &accuracy) = 0;
};

const kit::TaskSpec &spec();

// The relation code of a display (target, distractor) to the previous one.
int relationCode(const QString &previousTarget, const QString &previousDistractor, const QString &target,
                 const QString &distractor);
// The target letter a typed text names ("s" A, "c" B, "m" C, "l" D), or "".
QString letterFor(const QString &typed);

class Engine : public kit::Resumable {
  public:
    Engine(Presenter &presenter, kit::Stamp stamp) : p_(presenter), stamp_(std::move(stamp)) {}
    void start(const kit::Checked &definition);
    // What a run continued after a crash goes on from, before each display: the
    // order, the pair and whether its prime or probe is next, the display before
    // it in the pair, and the running counts of the hub's averages.
    void resumeState(kit::StateArchive &a) override;
    // A key on the form. Only keys that type text answer, a held key's repeats
    // do not; false when the key was not taken as an answer.
    bool key(const kit::KeyPress &key);
    // The end of a run, or the form closed mid-run: averages to the hub.
    void finish();

    bool running() const { return seq_.running(); }
    int trialNum() const { return trialNum_; }
    int pi() const { return seq_.position(); }
    const std::vector<int16_t> &order() const { return seq_.order(); }
    // Averages as the hub shows them ("0.00" when nothing was answered).
    QString meanRtText() const;
    QString accuracyText() const;

  private:
    struct Letters {
        QString distractor, target;
    };
    void cut();
    void display();
    void report();

    Presenter &p_;
    kit::Stamp stamp_;
    kit::TrialSequence<> seq_;
    int fixd_ = 0, primeD_ = 0, probeD_ = 0, isi_ = 0;
    bool answerable_ = false;
    bool prime_ = true;
    bool lastPrimeWasBad_ = false;
    int trialNum_ = 0;
    int correct_ = 0;
    double rtSum_ = 0;
    int previousTiming_ = 0;
    int currentDisplayTime_ = 0;
    QString type_;
    Letters current_, next_, previous_;
    kit::ResponseClock offset_{0.0}; // from the end of the display; early keys count
};

} // namespace vesk::negp
