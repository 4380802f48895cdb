#include "app/timestampcounter.h"

#include "app/clock.h"
#include "app/priority.h"

#include <cstdint>

double CPUSpeed = 0;

uint64_t GetTSC() {
    return vesk::clock().tsc();
}

namespace {
struct Reading {
    uint64_t tsc;
    int64_t counter;
};

// A cycle count and the counter read together: the counter is read on both sides
// and a pair that a preemption split is read again.
Reading readTogether() {
    const int64_t maxSplit = vesk::clock().counterFrequency() / 50'000; // 20 microseconds
    Reading best{};
    int64_t bestSplit = INT64_MAX;
    for (int attempt = 0; attempt < 20 && bestSplit > maxSplit; ++attempt) {
        const int64_t before = vesk::clock().counter();
        const uint64_t tsc = GetTSC();
        const int64_t after = vesk::clock().counter();
        const int64_t split = after >= before ? after - before : INT64_MAX;
        if (split < bestSplit) {
            bestSplit = split;
            best = {tsc, before + (after - before) / 2};
        }
    }
    return best;
}
} // namespace

void CalibrateTSC() {
    vesk::PriorityState saved = vesk::currentPriority();
    vesk::raiseToRealtimePriority();
    vesk::clock().sleepMs(10);
    const Reading start = readTogether();
    vesk::clock().sleepMs(500);
    const Reading end = readTogether();
    vesk::restorePriority(saved);
    // Cycles per microsecond over the interval actually measured, so a sleep that
    // overruns (a busy machine, other start-up work beside it) changes nothing.
    const double us = vesk::counterToMs(start.counter, end.counter) * 1000.0;
    CPUSpeed = us > 0 ? static_cast<double>(end.tsc - start.tsc) / us : 0.0;
}

double tscToMicroseconds(uint64_t from, uint64_t to) {
    return CPUSpeed > 0 ? static_cast<double>(to - from) / CPUSpeed : 0.0;
}
