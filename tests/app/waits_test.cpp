/*
 * Checks zutimems and oldzutimems under the virtual clock and the real one, plus TSC calibration.
 * ScopedVirtualClock installs a virtual clock for one test, and setClock(nullptr) brings back the
 * real one. The global Frequency is read by the waits.
 */
#include "app/clock.h"
#include "app/kelpounit.h"
#include "app/timestampcounter.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>

namespace {
// Measures real time with steady_clock, independently of the program's clock.
int64_t realNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

TEST(Zutimems, ZeroAndNegativeReturnAtOnce) {
    vesk::ScopedVirtualClock vc;
    const int64_t before = vc->counter();
    // Non-positive waits, INT32_MIN included, leave the virtual counter unchanged.
    for (int ms : {0, -1, -1000, INT32_MIN}) {
        zutimems(ms);
        oldzutimems(ms);
    }
    EXPECT_EQ(vc->counter(), before);
}

TEST(Zutimems, VirtualWaitsAreExactAndNeverEarly) {
    vesk::ScopedVirtualClock vc;
    for (int64_t freq : {int64_t{0}, int64_t{1'000'000'000}}) {
        Frequency = freq; // 0: not yet set by the sign-in form; the clock's own rate serves
        for (int ms : {1, 5, 50, 500, 12345}) {
            const double start = vc->nowMs();
            zutimems(ms);
            const double waited = vc->nowMs() - start;
            EXPECT_GE(waited, ms);
            // zutimems is exact to within a microsecond; oldzutimems may overshoot by up to one
            // millisecond.
            EXPECT_LT(waited, ms + 0.001);
        }
        const double start = vc->nowMs();
        oldzutimems(20);
        EXPECT_GE(vc->nowMs() - start, 20);
        EXPECT_LT(vc->nowMs() - start, 21.001);
    }
}

TEST(Zutimems, RealWaitIsNeverEarlyAndDispatchesNothing) {
    vesk::setClock(nullptr);
    Frequency = vesk::clock().counterFrequency();
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    for (int ms : {1, 20, 500}) {
        const int64_t t0 = realNowNs();
        zutimems(ms);
        const double waited = (realNowNs() - t0) / 1e6;
        EXPECT_GE(waited, ms);
    }
    const int64_t t0 = realNowNs();
    oldzutimems(30);
    EXPECT_GE((realNowNs() - t0) / 1e6, 29.0); // the tick count has millisecond steps
    // Waiting must not run the event loop; the queued timer fires only at processEvents.
    EXPECT_FALSE(fired) << "a wait must not process window messages";
    QCoreApplication::processEvents();
    EXPECT_TRUE(fired);
}

TEST(TimeStampCounter, CalibrationUnderTheVirtualClock) {
    vesk::ScopedVirtualClock vc;
    const double startMs = vc->nowMs();
    CalibrateTSC();
    EXPECT_DOUBLE_EQ(CPUSpeed, vesk::VirtualClock::kTscPerTick * 1000.0); // ticks per microsecond
    // Calibration advances the virtual clock by exactly 510 ms.
    EXPECT_DOUBLE_EQ(vc->nowMs() - startMs, 510.0);
    const uint64_t t0 = GetTSC();
    zutimems(2);
    // A 2 ms wait measures as 2000 microseconds in TSC ticks.
    EXPECT_DOUBLE_EQ(tscToMicroseconds(t0, GetTSC()), 2000.0);
}
