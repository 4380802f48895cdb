#pragma once
// The LabJack tests of the bench, with no widget: single lines by hand, several
// lines at once, the DAC, a chain of markers, the device timer check, and the
// picture-and-marker timing chain. All act on the marker ports (their logs) and
// report every driver result through its error report.
#include "markers/markerports.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vesk::markers {

// Bench constants.
constexpr int kTimerPinOffset = 4;
constexpr int kTimerDivisor = 48;
constexpr int kTimerValue = 32768;
constexpr int kTimerCheckWaitMs = 10000;
constexpr int kDacChannel = 0;
constexpr double kDacOnVolts = 3.0;
constexpr long kDacDigitalChannel = 6;
constexpr int kPicturePanelX = 100;
constexpr int kPicturePanelY = 50;
constexpr int kPicturePanelSize = 700;
inline const char *const kTimingPictureName = "IN";

// Pin check box k (channel = offset + k): the line high or low.
void setPinLine(MarkerPorts &ports, long channel, bool high);
// Pin check box k in "Single bit Square (ms)": one batch high, device wait, low.
void pinPulse(MarkerPorts &ports, long channel, int toggleMs);
// "Mult Pin on / off": channels 1-8 (no offset) high for the ticked pins when on.
void multiPinOnOff(MarkerPorts &ports, const PinFlags &pins, bool on);
// "Reset Labjack".
void resetLabJack(MarkerPorts &ports);
// "DAC0 on" / "DAC0 off".
void dacSwitch(MarkerPorts &ports, bool on);
// The LabJack marker of a value: its pins pulsed for the toggle time.
void labJackMarker(MarkerPorts &ports, int value, int pinOffset, int toggleMs);
// "Write a chain": the two heading lines, then count markers of the value, each
// followed by a wait of interTrainMs.
void markerChain(MarkerPorts &ports, int value, int count, int pinOffset, int toggleMs, int interTrainMs);
// "Timer": configures timer 0 as 8-bit PWM, reports the results, waits, and logs
// the wait as measured on the counter.
void timerCheck(MarkerPorts &ports, int waitMs = kTimerCheckWaitMs);

// Mean and population standard deviation; the variance never goes below 0.
struct ChainStats {
    double mean = 0;
    double sd = 0;
    double relativeError = 0; // sd / mean, 0 when the mean is 0
};
ChainStats chainStats(const std::vector<double> &totals);

// The picture-and-marker timing chain.
enum class ChainTimer { Tick = 0, Performance = 1 };
struct PictureChainSettings {
    int value = 0;     // marker value
    int interval = 10; // inter-train time, logged only
    int durationMs = 500;
    int lagMs = 1000;
    int offsetMs = 0;
    ChainTimer timer = ChainTimer::Performance;
    bool refresh = true;
    bool markers = false;
    int repetitions = 1;
    int pinOffset = 7;
    int toggleMs = 5;
};
// What the chain does on screen; the form draws, tests record.
class PictureChainPresenter {
  public:
    virtual ~PictureChainPresenter() = default;
    // Loads the timing picture into the panel; false: none (the panel is cleared).
    virtual bool loadPicture(const QString &name) = 0;
    // Shows or hides the panel and repaints at once.
    virtual void showPanel(bool visible) = 0;
};
// One repetition's times in milliseconds.
struct ChainRow {
    double total = 0, duration = 0, load = 0, refresh = 0, lag = 0, refresh2 = 0;
    double marker = -1; // -1: no marker sent
};
// Runs the chain, logging its heading, one row per repetition and the summary.
std::vector<ChainRow> pictureChain(MarkerPorts &ports, PictureChainPresenter &presenter,
                                   const PictureChainSettings &s, const QString &timerText,
                                   const QString &refreshText);
QString chainRowText(int loop, const ChainRow &row);
QString chainSummaryText(const ChainStats &stats);

} // namespace vesk::markers
