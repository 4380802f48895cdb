#include "app/timestampcounter.h"

#include "app/clock.h"
#include "app/priority.h"

double CPUSpeed = 0;

uint64_t GetTSC() {
    return vesk::clock().tsc();
}

void CalibrateTSC() {
    vesk::PriorityState saved = vesk::currentPriority();
    vesk::raiseToRealtimePriority();
    vesk::clock().sleepMs(10);
    const uint64_t t0 = GetTSC();
    vesk::clock().sleepMs(500);
    const uint64_t t1 = GetTSC();
    vesk::restorePriority(saved);
    CPUSpeed = static_cast<double>(t1 - t0) / 500000.0;
}

double tscToMicroseconds(uint64_t from, uint64_t to) {
    return CPUSpeed > 0 ? static_cast<double>(to - from) / CPUSpeed : 0.0;
}
