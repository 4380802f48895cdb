// Overshoot of the busy-wait zutimems against a sleep-based wait, measured in the
// same run: median, p99 and maximum for 1, 5, 50 and 500 ms waits.
#include "app/clock.h"
#include "app/kelpounit.h"
#include "app/priority.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {
// Milliseconds as a double, so sub-millisecond overshoot survives the subtraction in measure.
double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Stats {
    double median, p99, max;
};

Stats measure(const std::function<void(int)> &wait, int ms, int repeats) {
    std::vector<double> over;
    for (int i = 0; i < repeats; ++i) {
        const double t0 = nowMs();
        wait(ms);
        // The overshoot is wall time minus the requested wait, in microseconds. It is negative if
        // a wait returned early.
        over.push_back((nowMs() - t0 - ms) * 1000.0); // microseconds
    }
    std::sort(over.begin(), over.end());
    const auto at = [&](double q) {
        // The index is q times the count, cut to the last element. With 10 samples, q 0.5 takes
        // index 5 and q 0.99 takes index 9.
        return over.at(std::min(over.size() - 1, static_cast<size_t>(q * over.size())));
    };
    return {at(0.5), at(0.99), over.back()};
}
} // namespace

int main(int argc, char **argv) {
    const double scale = argc > 1 ? std::atof(argv[1]) : 1.0; // fewer repeats for a quick look
    Frequency = vesk::clock().counterFrequency();
    // The returned value is only printed in the header.
    const int nice = vesk::raiseToRealtimePriority();
    std::printf("zutimems overshoot against a sleep-based wait (microseconds), nice %d\n\n", nice);
    std::printf("| wait | repeats | zutimems median | p99 | max | sleep median | p99 | max | median ratio "
                "sleep/zutimems |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    const int waits[] = {1, 5, 50, 500};
    const int repeats[] = {1000, 400, 60, 10};
    for (int i = 0; i < 4; ++i) {
        // scale shrinks every repeat count but never below 3: scale 0.1 gives 100, 40, 6 and 3.
        const int n = std::max(3, static_cast<int>(repeats[i] * scale));
        const Stats spin = measure(zutimems, waits[i], n);
        const Stats sleep =
            measure([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }, waits[i], n);
        std::printf("| %d ms | %d | %.2f | %.2f | %.2f | %.2f | %.2f | %.2f | %.0f |\n", waits[i], n,
                    spin.median, spin.p99, spin.max, sleep.median, sleep.p99, sleep.max,
                    sleep.median / std::max(spin.median, 0.001));
    }
    return 0;
}
