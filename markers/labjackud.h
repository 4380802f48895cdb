#pragma once
// Our own LabJack U3 layer with the driver calls the marker form uses. The back end
// is chosen by the setting "markers/labjack": "none" (default) answers every call as
// a missing device does; "simulated" is a U3 in memory that records every digital
// line write with its time, so pulse patterns and widths can be checked.
#include <QString>
#include <cstdint>
#include <vector>

namespace vesk::labjack {

using LJ_HANDLE = long;
using LJ_ERROR = long;

// Device and connection types, request types and channels.
constexpr long LJ_dtU3 = 3;
constexpr long LJ_ctUSB = 1;
constexpr long LJ_ioPUT_DAC = 20;
constexpr long LJ_ioPUT_DIGITAL_BIT = 40;
constexpr long LJ_ioPUT_WAIT = 70; // value in microseconds
constexpr long LJ_ioPIN_CONFIGURATION_RESET = 2017;
// Timer-counter configuration.
constexpr long LJ_ioPUT_CONFIG = 1000;
constexpr long LJ_chNUMBER_TIMERS_ENABLED = 1000;
constexpr long LJ_chTIMER_CLOCK_BASE = 1001;
constexpr long LJ_chTIMER_CLOCK_DIVISOR = 1002;
constexpr long LJ_chTIMER_COUNTER_PIN_OFFSET = 1003;
constexpr long LJ_ioPUT_TIMER_MODE = 2004;
constexpr long LJ_ioPUT_TIMER_VALUE = 2006;
constexpr long LJ_tc48MHZ_DIV = 26;
constexpr long LJ_tmPWM8 = 1;

// Result codes. Codes above LJE_MIN_GROUP_ERROR concern the device or the whole call.
constexpr LJ_ERROR LJE_NOERROR = 0;
constexpr LJ_ERROR LJE_INVALID_CHANNEL_NUMBER = 2;
constexpr LJ_ERROR LJE_INVALID_IO_TYPE = 3;
constexpr LJ_ERROR LJE_INVALID_VALUE = 4;
constexpr LJ_ERROR LJE_INVALID_DEVICE_TYPE = 5;
constexpr LJ_ERROR LJE_INVALID_CONNECTION_TYPE = 6;
constexpr LJ_ERROR LJE_MIN_GROUP_ERROR = 1000;
constexpr LJ_ERROR LJE_NO_MORE_DATA_AVAILABLE = 1006;
constexpr LJ_ERROR LJE_INVALID_HANDLE = 1010;
constexpr LJ_ERROR LJE_LABJACK_NOT_FOUND = 1015;

// The simulated U3 has 20 digital lines: FIO0-7 (0-7), EIO0-7 (8-15), CIO0-3 (16-19).
constexpr int kDigitalLines = 20;

LJ_ERROR OpenLabJack(long deviceType, long connectionType, const char *address, long firstFound,
                     LJ_HANDLE *handle);
// Queues one request for the next GoOne on that device.
LJ_ERROR AddRequest(LJ_HANDLE handle, long ioType, long channel, double value, long x1, double userData);
// Runs the queued requests in order on the device; returns the first failure.
LJ_ERROR GoOne(LJ_HANDLE handle);
// One request run at once.
LJ_ERROR ePut(LJ_HANDLE handle, long ioType, long channel, double value, long x1);
// Results of the last GoOne, in request order; LJE_NO_MORE_DATA_AVAILABLE after the last.
LJ_ERROR GetFirstResult(LJ_HANDLE handle, long *ioType, long *channel, double *value, long *x1,
                        double *userData);
LJ_ERROR GetNextResult(LJ_HANDLE handle, long *ioType, long *channel, double *value, long *x1,
                       double *userData);
// Text of a result code, at most 255 characters plus the terminating zero.
void ErrorToString(LJ_ERROR code, char *text256);
double GetDriverVersion();
LJ_ERROR ResetLabJack(LJ_HANDLE handle);

// One digital line write or DAC change seen by the simulated device.
struct LineEvent {
    int64_t counter = 0; // clock counter when the line changed
    double us = 0;       // the same in microseconds
    long channel = 0;    // digital channel, or -1 - n for DAC n
    double level = 0;    // 0 / 1 for a digital line, volts for a DAC
};

class SimulatedU3 {
  public:
    const std::vector<LineEvent> &events() const { return events_; }
    void clearEvents() { events_.clear(); }
    int level(int channel) const { return channel >= 0 && channel < kDigitalLines ? lines_[channel] : 0; }
    int goOneCalls() const { return goOneCalls_; }
    // Timer-counter configuration as last put: pin offset, clock base, divisor,
    // timers enabled, timer 0 mode and value.
    long config(long channel) const;
    long timerMode() const { return timerMode_; }
    long timerValue() const { return timerValue_; }

  private:
    friend struct Driver;
    void record(long channel, double level);
    int lines_[kDigitalLines] = {};
    double dac_[2] = {};
    std::vector<LineEvent> events_;
    int goOneCalls_ = 0;
    long config_[4] = {};
    long timerMode_ = 0;
    long timerValue_ = 0;
};

// The simulated device (exists whatever the setting; only reachable when "simulated").
SimulatedU3 &simulatedU3();

} // namespace vesk::labjack
