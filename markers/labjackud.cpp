/*
 * Implements the U3 driver calls over one process-wide Driver that holds a SimulatedU3, a request
 * queue and the results of the last GoOne. OpenLabJack reads the "markers/labjack" setting, and
 * only when it is "simulated" does handle 1 become valid for the other calls. AddRequest queues
 * requests, GoOne moves the queue into the results and runs each one in order, and GetFirstResult
 * and GetNextResult walk those results. ePut and ResetLabJack run a single request at once and
 * leave the queue and the results alone. Digital and DAC writes are logged as events timed by the
 * clock counter.
 */
#include "markers/labjackud.h"

#include "app/clock.h"
#include "app/settings.h"

#include <cmath>
#include <cstring>

namespace vesk::labjack {

namespace {
// The only handle OpenLabJack gives out. validHandle also needs the driver to be open, so the
// handle stays invalid while the setting is not "simulated".
constexpr LJ_HANDLE kSimulatedHandle = 1;
constexpr double kDriverVersion = 1.0;

// One queued request and, after GoOne, its result code; x1 and userData go back to the result
// readers unchanged.
struct Request {
    long ioType = 0;
    long channel = 0;
    double value = 0;
    long x1 = 0;
    double userData = 0;
    LJ_ERROR result = LJE_NOERROR;
};

// The value is trimmed and lowered first, so " Simulated " also matches; any other value,
// including the default "none", leaves the device closed.
bool simulatedConfigured() {
    return vesk::settingText(QStringLiteral("markers/labjack"), QStringLiteral("none")).trimmed().toLower() ==
           QLatin1String("simulated");
}

// Rounds to the nearest tick; with a 10 MHz counter, 1500 µs gives 15000 ticks.
int64_t microsecondsToTicks(double us) {
    return static_cast<int64_t>(
        std::llround(us * static_cast<double>(vesk::clock().counterFrequency()) / 1e6));
}
} // namespace

// The driver's state: the simulated device, its request queue and last results.
struct Driver {
    SimulatedU3 device;
    bool opened = false; // the setting is read at each open, not on every request
    std::vector<Request> queue;
    std::vector<Request> results;
    size_t nextResult = 0;

    void countGoOne() { ++device.goOneCalls_; }

    // Runs one request and returns its code. Every check comes before any change, so a refused
    // request leaves the device as it was.
    LJ_ERROR run(Request &r) {
        switch (r.ioType) {
        case LJ_ioPUT_DIGITAL_BIT:
            // Channels 0 to 19 only; any nonzero value counts as high.
            if (r.channel < 0 || r.channel >= kDigitalLines) return LJE_INVALID_CHANNEL_NUMBER;
            device.record(r.channel, r.value != 0 ? 1 : 0);
            return LJE_NOERROR;
        case LJ_ioPUT_DAC:
            if (r.channel < 0 || r.channel > 1) return LJE_INVALID_CHANNEL_NUMBER;
            // The range test is negated so that a NaN value is refused as well.
            if (!(r.value >= 0 && r.value <= 5)) return LJE_INVALID_VALUE;
            device.dac_[r.channel] = r.value;
            // DAC n is logged as channel -1 - n (DAC0 as -1, DAC1 as -2), which keeps DAC events
            // apart from digital lines.
            device.record(-1 - r.channel, r.value);
            return LJE_NOERROR;
        case LJ_ioPUT_WAIT: {
            // The device times the wait itself: the host is held until it has passed.
            if (!(r.value >= 0)) return LJE_INVALID_VALUE;
            Clock &c = vesk::clock();
            const int64_t target = c.counter() + microsecondsToTicks(r.value);
            // Busy-waits on the counter, so a value of 5000 holds the caller for 5 ms; a value of
            // 0 returns at once.
            while (c.counter() < target)
                c.spinTowards(target);
            return LJE_NOERROR;
        }
        case LJ_ioPUT_CONFIG:
            // Only channels 1000 to 1003 are accepted, stored rounded at index channel - 1000, so
            // index 0 holds the number of timers enabled.
            if (r.channel < LJ_chNUMBER_TIMERS_ENABLED || r.channel > LJ_chTIMER_COUNTER_PIN_OFFSET)
                return LJE_INVALID_CHANNEL_NUMBER;
            device.config_[r.channel - LJ_chNUMBER_TIMERS_ENABLED] = std::lround(r.value);
            return LJE_NOERROR;
        case LJ_ioPUT_TIMER_MODE:
        case LJ_ioPUT_TIMER_VALUE:
            // One timer (timer 0), and only while it is enabled.
            if (r.channel != 0 || device.config_[0] < 1) return LJE_INVALID_CHANNEL_NUMBER;
            (r.ioType == LJ_ioPUT_TIMER_MODE ? device.timerMode_ : device.timerValue_) = std::lround(r.value);
            return LJE_NOERROR;
        // Clears the configuration and timer, drives each high line low and sets each nonzero DAC
        // to 0. Events are logged only for values that actually change, so resetting an idle
        // device logs nothing.
        case LJ_ioPIN_CONFIGURATION_RESET:
            for (long &c : device.config_)
                c = 0;
            device.timerMode_ = device.timerValue_ = 0;
            for (int ch = 0; ch < kDigitalLines; ++ch)
                if (device.lines_[ch]) device.record(ch, 0);
            for (int d = 0; d < 2; ++d)
                if (device.dac_[d] != 0) {
                    device.dac_[d] = 0;
                    device.record(-1 - d, 0);
                }
            return LJE_NOERROR;
        default:
            return LJE_INVALID_IO_TYPE;
        }
    }
};

namespace {
Driver &driver() {
    // Function-local static: one driver for the whole process, built on first use.
    static Driver d;
    return d;
}

bool validHandle(LJ_HANDLE handle) {
    return handle == kSimulatedHandle && driver().opened;
}
} // namespace

// Stamps each write with the counter and its microsecond value. Repeating the same level still
// logs an event, and DAC events (negative channel) leave lines_ untouched.
void SimulatedU3::record(long channel, double level) {
    const int64_t now = vesk::clock().counter();
    const double us = static_cast<double>(now) * 1e6 / static_cast<double>(vesk::clock().counterFrequency());
    if (channel >= 0) lines_[channel] = level != 0 ? 1 : 0;
    events_.push_back({now, us, channel, level});
}

// Any channel outside 1000 to 1003 reads as 0.
long SimulatedU3::config(long channel) const {
    const long i = channel - LJ_chNUMBER_TIMERS_ENABLED;
    return i >= 0 && i < 4 ? config_[i] : 0;
}

SimulatedU3 &simulatedU3() {
    return driver().device;
}

// The address and first-found arguments are ignored. The setting is read again at each open, so a
// failed open also closes a device that was opened before.
LJ_ERROR OpenLabJack(long deviceType, long connectionType, const char *, long, LJ_HANDLE *handle) {
    if (!handle) return LJE_INVALID_VALUE;
    if (deviceType != LJ_dtU3) return LJE_INVALID_DEVICE_TYPE;
    if (connectionType != LJ_ctUSB) return LJE_INVALID_CONNECTION_TYPE;
    driver().opened = simulatedConfigured();
    if (!driver().opened) return LJE_LABJACK_NOT_FOUND;
    *handle = kSimulatedHandle;
    return LJE_NOERROR;
}

LJ_ERROR AddRequest(LJ_HANDLE handle, long ioType, long channel, double value, long x1, double userData) {
    if (!validHandle(handle)) return LJE_INVALID_HANDLE;
    driver().queue.push_back({ioType, channel, value, x1, userData, LJE_NOERROR});
    return LJE_NOERROR;
}

LJ_ERROR GoOne(LJ_HANDLE handle) {
    Driver &d = driver();
    if (!validHandle(handle)) {
        // The queue is dropped even on a bad handle, so its stale requests never run with a later
        // GoOne.
        d.queue.clear();
        return LJE_INVALID_HANDLE;
    }
    d.countGoOne();
    // Replaces the previous results and rewinds the reader. The clear makes the moved-from queue
    // empty for certain.
    d.results = std::move(d.queue);
    d.queue.clear();
    d.nextResult = 0;
    // Each request fails on its own; the call returns the first failure.
    LJ_ERROR first = LJE_NOERROR;
    // Every request runs even after one fails. For example, if the second of three has channel 25,
    // all three run and the call returns 2.
    for (Request &r : d.results) {
        r.result = d.run(r);
        if (r.result != LJE_NOERROR && first == LJE_NOERROR) first = r.result;
    }
    return first;
}

// Runs without queueing, so the results of the last GoOne can still be read.
LJ_ERROR ePut(LJ_HANDLE handle, long ioType, long channel, double value, long x1) {
    if (!validHandle(handle)) return LJE_INVALID_HANDLE;
    Request r{ioType, channel, value, x1, 0, LJE_NOERROR};
    return driver().run(r);
}

namespace {
// Each call consumes one result and skips null out-pointers. It returns that request's own code,
// so only LJE_NO_MORE_DATA_AVAILABLE marks the end of the list.
LJ_ERROR takeResult(LJ_HANDLE handle, long *ioType, long *channel, double *value, long *x1,
                    double *userData) {
    if (!validHandle(handle)) return LJE_INVALID_HANDLE;
    Driver &d = driver();
    if (d.nextResult >= d.results.size()) return LJE_NO_MORE_DATA_AVAILABLE;
    const Request &r = d.results[d.nextResult++];
    if (ioType) *ioType = r.ioType;
    if (channel) *channel = r.channel;
    if (value) *value = r.value;
    if (x1) *x1 = r.x1;
    if (userData) *userData = r.userData;
    return r.result;
}
} // namespace

LJ_ERROR GetFirstResult(LJ_HANDLE handle, long *ioType, long *channel, double *value, long *x1,
                        double *userData) {
    // Rewinds, so the results can be read again from the start.
    driver().nextResult = 0;
    return takeResult(handle, ioType, channel, value, x1, userData);
}

LJ_ERROR GetNextResult(LJ_HANDLE handle, long *ioType, long *channel, double *value, long *x1,
                       double *userData) {
    return takeResult(handle, ioType, channel, value, x1, userData);
}

// Codes not listed here give "Unknown error". Copying at most 255 characters and writing the
// terminator keeps the text inside the 256-byte buffer.
void ErrorToString(LJ_ERROR code, char *text256) {
    if (!text256) return;
    const char *text = "Unknown error";
    switch (code) {
    case LJE_NOERROR:
        text = "No error";
        break;
    case LJE_INVALID_CHANNEL_NUMBER:
        text = "Invalid channel number";
        break;
    case LJE_INVALID_IO_TYPE:
        text = "Invalid request type";
        break;
    case LJE_INVALID_VALUE:
        text = "Invalid value";
        break;
    case LJE_INVALID_DEVICE_TYPE:
        text = "Invalid device type";
        break;
    case LJE_INVALID_CONNECTION_TYPE:
        text = "Invalid connection type";
        break;
    case LJE_NO_MORE_DATA_AVAILABLE:
        text = "No more data available";
        break;
    case LJE_INVALID_HANDLE:
        text = "Invalid device handle";
        break;
    case LJE_LABJACK_NOT_FOUND:
        text = "LabJack not found";
        break;
    default:
        break;
    }
    std::strncpy(text256, text, 255);
    text256[255] = '\0';
}

double GetDriverVersion() {
    return kDriverVersion;
}

LJ_ERROR ResetLabJack(LJ_HANDLE handle) {
    if (!validHandle(handle)) return LJE_INVALID_HANDLE;
    // Runs a reset request at once, the same as a queued LJ_ioPIN_CONFIGURATION_RESET.
    Request r{LJ_ioPIN_CONFIGURATION_RESET, 0, 0, 0, 0, LJE_NOERROR};
    return driver().run(r);
}

} // namespace vesk::labjack
