#pragma once
// Keypad word grid: nine words in a 3 x 3 grid laid out like the numeric keypad,
// alternating every 500 ms between two arrangements, the first with the target
// word in a random place. A keypad key answers; its place, the target's place and
// the reaction time are logged. No widget: the form draws what the presenter asks.
#include "tasks/kit/responseclock.h"
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskdefinition.h"
#include "tasks/kit/taskpresenter.h"
#include "tasks/kit/trialline.h"
#include "tasks/kit/trialsequence.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace vesk::iab {

constexpr int kStartWaitMs = 2000;
constexpr int kFixationMs = 500;
constexpr int kTickMs = 500;
constexpr int kGapMs = 1500;
constexpr int kSwaps = 1200;
constexpr int kPlaces = 9;

// Words by place, index 0 = place 1 (bottom left) ... index 8 = place 9 (top right).
using Grid = std::array<QString, kPlaces>;

class Presenter : public kit::TaskPresenter {
  public:
    virtual void showFixation(bool on) = 0;
    virtual void showGrid(bool on) = 0;
    virtual void setPlaces(const Grid &words) = 0;
};

// The definition as the task checks it at Start.
const kit::TaskSpec &spec();

// The arrangement with the target (field 1) in place `target`, the other places
// showing fields 2 ... 10 in order.
Grid targetArrangement(const kit::CheckedLine &line, int target);
// Every word one place back: places 1 ... 8 show fields 3 ... 10, place 9 field 2.
Grid shiftedArrangement(const kit::CheckedLine &line);

// The place a keypad key names: 1 ... 9 for its digits, 0 for 0, "*" and "+";
// -1 for any other key (main-row digits and navigation keys included).
int keypadPlace(const kit::KeyPress &key);

class Engine : public kit::Resumable {
  public:
    Engine(Presenter &presenter, kit::Stamp stamp) : p_(presenter), stamp_(std::move(stamp)) {}
    void start(const kit::Checked &definition);
    // What a run continued after a crash goes on from: the order and the position.
    void resumeState(kit::StateArchive &a) override;
    // One tick of the alternation timer.
    void tick();
    // A key; false when ignored (no trial running, not a keypad key, under the floor).
    bool key(const kit::KeyPress &key);

    bool running() const { return seq_.running(); }
    int pi() const { return seq_.position(); }
    int target() const { return ran1_; }
    const std::vector<int16_t> &order() const { return seq_.order(); }

  private:
    void begin();
    const kit::CheckedLine &line() const { return seq_.current(); }

    Presenter &p_;
    kit::Stamp stamp_;
    kit::TrialSequence<> seq_;
    int ran1_ = 0;
    bool flip_ = true;
    kit::ResponseClock clock_;
};

} // namespace vesk::iab
