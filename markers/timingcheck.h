#pragma once
// The bench's timing check, with no widget: measures on this machine how far the
// busy-waits overshoot, how long a marker call takes until its byte is out on the
// chosen port, and how long a display change takes until it is drawn; compares
// them with thresholds from the settings and writes a dated report into the
// program folder, so a lab can show the timing of the machine a study ran on.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vesk::markers {

// Waits measured and how often; about a minute in all with the marker and display parts.
constexpr int kCheckWaitsMs[] = {1, 5, 50};
constexpr int kCheckWaitRepeats[] = {3000, 2000, 600};
constexpr int kCheckMarkerRepeats = 300;
constexpr int kCheckDisplayRepeats = 300;
constexpr int kCheckGapMs = 20; // between two marker calls or display changes
inline const char *const kCheckMarkerCode = "1";

struct Percentiles {
    double median = 0, p99 = 0, max = 0; // milliseconds
    int samples = 0;
};
// Median, 99th percentile (nearest rank) and maximum.
Percentiles percentiles(std::vector<double> values);

// Settings "timingcheck/..." with their defaults.
struct TimingThresholds {
    double waitP99Ms = 0.1;     // busy-wait overshoot, 99th percentile
    double waitMaxMs = 1.0;     // busy-wait overshoot, maximum
    double markerP99Ms = 5.0;   // marker call to byte out
    double displayP99Ms = 50.0; // display change to frame drawn
    static TimingThresholds fromSettings();
};

struct WaitResult {
    int ms = 0;
    Percentiles overshoot;
};

struct TimingReport {
    QDateTime when;
    QString machine;
    std::vector<WaitResult> waits;
    QString markerPort; // "" when no port was chosen
    Percentiles marker;
    Percentiles display;
    TimingThresholds thresholds;
    // One "PASS"/"FAIL" line per measure, in the report's order.
    QStringList verdicts() const;
    bool passed() const;
    QString text() const;
    // "veskTimingCheck_yyyyMMdd_hhmmss.txt"
    QString fileName() const;
};

class TimingCheck {
  public:
    // Progress: what runs now and the share done (0-1).
    std::function<void(const QString &, double)> progress;
    // A marker call on the chosen port, returning once its byte is out (empty: none).
    std::function<void()> markerCall;
    QString markerPort;
    // A change of the display, returning once it is drawn (empty: not measured).
    std::function<void()> displayChange;
    // Repetitions; tests use fewer.
    std::vector<int> waitRepeats{std::begin(kCheckWaitRepeats), std::end(kCheckWaitRepeats)};
    int markerRepeats = kCheckMarkerRepeats;
    int displayRepeats = kCheckDisplayRepeats;

    TimingReport run();

    // Overshoot of busy-waits of ms, repeats times.
    static Percentiles waitOvershoot(int ms, int repeats);
    // Duration of call, repeats times, with a pause between calls.
    static Percentiles callDuration(const std::function<void()> &call, int repeats, int gapMs);
};

// Writes the report into the program folder; its path, or "" with error set.
QString writeTimingReport(const TimingReport &report, QString *error);

} // namespace vesk::markers
