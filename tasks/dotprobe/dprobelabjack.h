#pragma once
// The dot probe's LabJack U3 outputs: the stimulation pulse on analogue output 0
// and the level on digital line 4, each through a fresh open of the device as the
// task always did. Every driver result is returned for the form's error log.
#include "markers/labjackud.h"

#include <vector>

namespace vesk::dprobe {

constexpr double kPulseVolts = 4.0;
constexpr double kDacTestVolts = 3.0;
constexpr long kDacChannel = 0;
constexpr long kLevelLine = 4;

using Results = std::vector<labjack::LJ_ERROR>;

// Analogue output 0 to `volts` (open, reset the pins, one request, run).
Results setDac(double volts);
// One short pulse: analogue output 0 to 4 V, then 0 V.
Results zudoemg();
// Digital line 4 to 1, resp. to 0.
Results zudoemghigh();
Results zudoemglow();

} // namespace vesk::dprobe
