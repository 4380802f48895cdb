#pragma once
// TimeStampCounter: the processor's cycle counter, calibrated once at start-up.
#include <cstdint>

// Cycle-counter ticks per microsecond, measured by CalibrateTSC.
extern double CPUSpeed;

uint64_t GetTSC();
// Measures CPUSpeed over about 500 ms at raised priority (about 510 ms in all),
// against the counter's own measure of that time. It may run on a thread of its
// own beside other work; CPUSpeed is read only once it has finished.
void CalibrateTSC();
// Microseconds between two GetTSC readings; 0 before calibration.
double tscToMicroseconds(uint64_t from, uint64_t to);
