/*
 * Implements the process-wide clock. SteadyClock reads std::chrono::steady_clock in nanoseconds,
 * and VirtualClock keeps its own counter that moves only when a wait or a test advances it. One
 * global pointer starts at a static SteadyClock; clock() returns it and setClock swaps it.
 * VirtualClock keeps alarms in an unsorted list and fires them from runUntil, earliest due first,
 * with ties going in the order they were scheduled.
 */
#include "app/clock.h"

#include <algorithm>
#include <chrono>
#include <thread>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace vesk {

int64_t SteadyClock::counter() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

uint64_t SteadyClock::tsc() {
#if defined(__x86_64__) || defined(__i386__)
    return __rdtsc();
#else
    return static_cast<uint64_t>(counter());
#endif
}

uint32_t SteadyClock::tickCount() {
    // Nanoseconds divided by a million give milliseconds, and the cast keeps only the low 32 bits,
    // so the value wraps like a system tick count.
    return static_cast<uint32_t>(counter() / 1'000'000);
}

// The real clock ignores the target; on x86 a pause instruction eases the busy loop, and elsewhere
// the call does nothing.
void SteadyClock::spinTowards(int64_t) {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

void SteadyClock::sleepMs(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void VirtualClock::spinTowards(int64_t targetCounter) {
    if (targetCounter > now_)
        now_ = targetCounter;
    else
        ++now_; // a spin always moves time on, so no loop can stall
}

void VirtualClock::schedule(VirtualAlarm *alarm, int64_t dueCounter) {
    // Scheduling an alarm again replaces its earlier due time instead of adding a second entry.
    cancel(alarm);
    pending_.push_back({alarm, dueCounter, nextOrder_++});
}

void VirtualClock::cancel(VirtualAlarm *alarm) {
    std::erase_if(pending_, [alarm](const Pending &p) { return p.alarm == alarm; });
}

bool VirtualClock::scheduled(const VirtualAlarm *alarm) const {
    return std::any_of(pending_.begin(), pending_.end(),
                       [alarm](const Pending &p) { return p.alarm == alarm; });
}

void VirtualClock::runUntil(int64_t counter) {
    for (;;) {
        // The search runs again on every turn because a fired alarm may add or remove entries.
        auto next =
            std::min_element(pending_.begin(), pending_.end(), [](const Pending &a, const Pending &b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
        if (next == pending_.end() || next->due > counter) break;
        VirtualAlarm *alarm = next->alarm;
        // Time never goes back: an alarm due at 5 when now is 8 fires with now still at 8.
        if (next->due > now_) now_ = next->due;
        // The entry is removed before fire, so an alarm that reschedules itself keeps its new
        // entry.
        pending_.erase(next);
        alarm->fire(); // may schedule itself again, or others
    }
    // now reaches the target even when nothing was due, while a target in the past leaves now as
    // it is.
    if (counter > now_) now_ = counter;
}

namespace {
SteadyClock g_steady;
Clock *g_clock = &g_steady;
} // namespace

Clock &clock() {
    return *g_clock;
}

Clock *setClock(Clock *c) {
    Clock *previous = g_clock;
    g_clock = c ? c : &g_steady;
    // The built-in clock is reported as nullptr, so passing the result back to setClock restores
    // the same state.
    return previous == &g_steady ? nullptr : previous;
}

double counterToMs(int64_t from, int64_t to) {
    const auto f = clock().counterFrequency();
    // A zero frequency gives 0 instead of a division. For example, 2,500,000 ticks at 1e9 per
    // second give 2.5 ms.
    return f ? static_cast<double>(static_cast<long double>(to - from) * 1000.0L / f) : 0.0;
}

} // namespace vesk
