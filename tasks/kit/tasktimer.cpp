/*
 * Drives one timeout signal from either a precise QTimer or the installed VirtualClock, chosen
 * anew at each start(). Under a VirtualClock the timer schedules itself as an alarm, and fire() is
 * called when the test advances time to its due counter; otherwise the QTimer runs. stop() cancels
 * both.
 */
#include "tasks/kit/tasktimer.h"

namespace vesk::kit {

TaskTimer::TaskTimer(QObject *parent) : QObject(parent) {
    real_.setTimerType(Qt::PreciseTimer);
    connect(&real_, &QTimer::timeout, this, [this] {
        // A single-shot QTimer is stopped here before emitting, so isActive() is already false
        // inside timeout handlers.
        if (singleShot_) real_.stop();
        Q_EMIT timeout();
    });
}

TaskTimer::~TaskTimer() {
    stop();
}

void TaskTimer::start(int ms) {
    stop();
    interval_ = ms;
    if (auto *v = dynamic_cast<VirtualClock *>(&clock())) {
        virtual_ = v;
        // Due time is in counter units, 1,000,000 per millisecond: start(5) is due 5,000,000 past
        // the current counter.
        v->schedule(this, v->counter() + static_cast<int64_t>(ms) * 1'000'000);
    } else {
        real_.start(ms);
    }
}

void TaskTimer::stop() {
    real_.stop();
    // The clock may have been swapped since; only cancel on the one still installed.
    if (virtual_ && virtual_ == dynamic_cast<VirtualClock *>(&clock())) virtual_->cancel(this);
    virtual_ = nullptr;
}

bool TaskTimer::isActive() const {
    if (virtual_) return virtual_ == dynamic_cast<VirtualClock *>(&clock()) && virtual_->scheduled(this);
    return real_.isActive();
}

void TaskTimer::fire() {
    VirtualClock *v = virtual_;
    // A repeating timer reschedules itself at least 1 ms ahead, so an interval of 0 cannot fall
    // due again at the same counter. A single shot forgets its clock, which makes isActive()
    // false.
    if (!singleShot_ && v)
        v->schedule(this, v->counter() + static_cast<int64_t>(std::max(interval_, 1)) * 1'000'000);
    else
        virtual_ = nullptr;
    Q_EMIT timeout();
}

} // namespace vesk::kit
