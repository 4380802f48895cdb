#pragma once
// The run's trials in presentation order and the position in them: what every
// engine keeps between trials, written once. The engine asks for the current
// trial, moves on with next() (which says whether another trial follows) and
// declares the order and position for a continued run with archive().
//
//   seq_.start(definition.lines, definition.integer("randomize"), kSwaps);
//   ... present seq_.current() ...
//   p_.trialLine(...);
//   if (!seq_.next()) return p_.finished();
//
// The trials are the checked lines, or a task's own type made from them.
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskdefinition.h"

#include <cstdint>
#include <vector>

namespace vesk::kit {

// The presentation order "randomize" asks for: 1 = `swaps` random swaps of two
// positions, any other value = list order.
std::vector<int16_t> presentationOrder(int randomize, int count, int swaps);
// Whether an order read back fits a list of `count` trials.
bool fitsOrder(const std::vector<int16_t> &order, int count);

template <class Trial = CheckedLine> class TrialSequence {
  public:
    // Starts at the first trial, in the order "randomize" asks.
    void start(std::vector<Trial> trials, int randomize, int swaps) {
        const int n = static_cast<int>(trials.size());
        start(std::move(trials), presentationOrder(randomize, n, swaps));
    }
    // Starts at the first trial of an order the task made itself.
    void start(std::vector<Trial> trials, std::vector<int16_t> order) {
        trials_ = std::move(trials);
        order_ = std::move(order);
        pi_ = 0;
        running_ = !trials_.empty();
    }

    bool running() const { return running_; }
    // 0-based position in the order (the trial number is position() + 1).
    int position() const { return pi_; }
    int count() const { return static_cast<int>(trials_.size()); }
    // The index into the list of the current trial.
    int index() const { return order_[static_cast<size_t>(pi_)]; }
    const Trial &current() const { return trials_[static_cast<size_t>(index())]; }
    const std::vector<int16_t> &order() const { return order_; }
    const std::vector<Trial> &trials() const { return trials_; }

    // The current trial is over: true when another follows (now current); false
    // when the run is over, which stops the sequence.
    bool next() {
        if (!running_) return false;
        if (++pi_ < count()) return true;
        running_ = false;
        return false;
    }
    void stop() { running_ = false; }

    // The order and the position, written or read back for a continued run; a
    // read-back that does not fit this list fails the archive.
    void archive(StateArchive &a) {
        a(order_)(pi_);
        a.require(fitsOrder(order_, count()) && pi_ >= 0 && pi_ < count());
    }

  private:
    std::vector<Trial> trials_;
    std::vector<int16_t> order_;
    int pi_ = 0;
    bool running_ = false;
};

// The column rule every task with a shuffled order declares ("randomize", a whole
// number, empty meaning list order).
ColumnRule randomizeColumn();

} // namespace vesk::kit
