#pragma once
// The one clock every wait, reaction time and form timer reads. Tests install a
// VirtualClock under which waits return at once after advancing virtual time.
#include <cstdint>
#include <vector>

namespace vesk {

// Something due at a virtual time: a form timer running under a virtual clock.
class VirtualAlarm {
  public:
    virtual ~VirtualAlarm() = default;
    virtual void fire() = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    // High-resolution counter and its ticks per second.
    virtual int64_t counter() = 0;
    virtual int64_t counterFrequency() = 0;
    // Processor time-stamp counter.
    virtual uint64_t tsc() = 0;
    // Milliseconds since an arbitrary start (the system tick count).
    virtual uint32_t tickCount() = 0;
    // Called on every turn of a spin loop that waits for the counter to reach target.
    virtual void spinTowards(int64_t targetCounter) = 0;
    // A real sleep (used only where a wait may yield, such as the calibration).
    virtual void sleepMs(int ms) = 0;
    virtual bool isVirtual() const { return false; }
};

class SteadyClock final : public Clock {
  public:
    int64_t counter() override;
    int64_t counterFrequency() override { return 1'000'000'000; }
    uint64_t tsc() override;
    uint32_t tickCount() override;
    void spinTowards(int64_t targetCounter) override;
    void sleepMs(int ms) override;
};

// Time that only moves when something waits: a wait jumps straight to its end.
class VirtualClock final : public Clock {
  public:
    static constexpr int64_t kTicksPerSecond = 1'000'000'000; // nanoseconds
    static constexpr uint64_t kTscPerTick = 3;                // a 3 GHz processor
    int64_t counter() override { return now_; }
    int64_t counterFrequency() override { return kTicksPerSecond; }
    uint64_t tsc() override { return static_cast<uint64_t>(now_) * kTscPerTick; }
    uint32_t tickCount() override { return static_cast<uint32_t>(now_ / 1'000'000); }
    void spinTowards(int64_t targetCounter) override;
    void sleepMs(int ms) override { advanceMs(ms); }
    bool isVirtual() const override { return true; }

    void advanceMs(double ms) { now_ += static_cast<int64_t>(ms * 1e6); }
    void advanceTicks(int64_t ticks) { now_ += ticks; }
    double nowMs() const { return static_cast<double>(now_) / 1e6; }

    // Timers under this clock. A busy-wait fires none (as on the real clock, where
    // timer events wait in the queue); runFor and runUntil fire every alarm that
    // falls due on the way, in time order, at its due time (an overdue one at once).
    void schedule(VirtualAlarm *alarm, int64_t dueCounter);
    void cancel(VirtualAlarm *alarm);
    bool scheduled(const VirtualAlarm *alarm) const;
    void runUntil(int64_t counter);
    void runFor(double ms) { runUntil(now_ + static_cast<int64_t>(ms * 1e6)); }
    // Fires what is due now without moving time.
    void runDue() { runUntil(now_); }

  private:
    struct Pending {
        VirtualAlarm *alarm;
        int64_t due;
        uint64_t order; // alarms due at the same time fire in the order they were set
    };
    int64_t now_ = 1'000'000'000; // start one second in, so no reading is 0
    std::vector<Pending> pending_;
    uint64_t nextOrder_ = 0;
};

Clock &clock();
// Installs a clock (not owned); nullptr restores the real one. Returns the previous.
Clock *setClock(Clock *c);

// Installs a virtual clock for the lifetime of the object.
class ScopedVirtualClock {
  public:
    ScopedVirtualClock() : previous_(setClock(&clock_)) {}
    ~ScopedVirtualClock() { setClock(previous_); }
    ScopedVirtualClock(const ScopedVirtualClock &) = delete;
    ScopedVirtualClock &operator=(const ScopedVirtualClock &) = delete;
    VirtualClock &operator*() { return clock_; }
    VirtualClock *operator->() { return &clock_; }

  private:
    VirtualClock clock_;
    Clock *previous_;
};

// Milliseconds elapsed between two counter readings of the current clock.
double counterToMs(int64_t from, int64_t to);

} // namespace vesk
