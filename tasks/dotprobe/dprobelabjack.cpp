/*
 * Drives the U3 through the LabJack UD driver. Each output opens the first USB U3, resets its pin
 * configuration and runs a single request.
 */
#include "tasks/dotprobe/dprobelabjack.h"

namespace vesk::dprobe {

using namespace labjack;

namespace {
// Driver results are returned in call order. A failed open returns only its own code, so the
// caller gets one entry instead of four.
Results put(long ioType, long channel, double value) {
    Results r;
    LJ_HANDLE h = 0;
    const LJ_ERROR open = OpenLabJack(LJ_dtU3, LJ_ctUSB, "1", 1, &h);
    r.push_back(open);
    if (open != LJE_NOERROR) return r;
    r.push_back(ePut(h, LJ_ioPIN_CONFIGURATION_RESET, 0, 0, 0));
    r.push_back(AddRequest(h, ioType, channel, value, 0, 0));
    r.push_back(GoOne(h));
    return r;
}
} // namespace

Results setDac(double volts) {
    return put(LJ_ioPUT_DAC, kDacChannel, volts);
}

// The pulse returns both setDac result lists joined, up to eight entries, with the 0 V step's
// results last.
Results zudoemg() {
    Results r = setDac(kPulseVolts);
    const Results off = setDac(0);
    r.insert(r.end(), off.begin(), off.end());
    return r;
}

Results zudoemghigh() {
    return put(LJ_ioPUT_DIGITAL_BIT, kLevelLine, 1);
}

Results zudoemglow() {
    return put(LJ_ioPUT_DIGITAL_BIT, kLevelLine, 0);
}

} // namespace vesk::dprobe
