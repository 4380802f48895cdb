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
constexpr int kCheckProgressMs = 100; // between two progress reports within a measure

struct Percentiles {
    double median = 0, p99 = 0, max = 0; // milliseconds
    int samples = 0;
};
// Median, 99th percentile (nearest rank) and maximum.
Percentiles percentiles(std::vector<double> values);

// One measured call: returns what it put out (the bytes of a marker that left, 1 for a display
// change seen presented); 0 or less: nothing arrived.
using MeasuredCall = std::function<int()>;

// The durations of the calls that put something out, and what the others came to.
struct CallMeasure {
    Percentiles duration;
    int calls = 0;   // calls made
    int failed = 0;  // calls that put nothing out (not in the durations)
    long output = 0; // sum of what the calls put out
    bool measured() const { return duration.samples > 0; }
};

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
    bool markerPortOpen = false;
    QString markerOutputUnit = QStringLiteral("bytes out");
    CallMeasure marker;
    CallMeasure display;
    QString displayMethod; // how the frame was seen on this platform ("" when it cannot be)
    TimingThresholds thresholds;
    // One "PASS"/"FAIL" line per measure, in the report's order, and one
    // "NOT MEASURED" line per measure that could not be taken.
    QStringList verdicts() const;
    // True only when every measure was taken and passed.
    bool passed() const;
    QString text() const;
    // "veskTimingCheck_yyyyMMdd_hhmmss.txt"
    QString fileName() const;
};

class TimingCheck {
  public:
    // Progress: what runs now and the share done (0-1); called every kCheckProgressMs or so
    // while a measure runs, so a page can repaint.
    std::function<void(const QString &, double)> progress;
    // A marker call on the chosen port, returning once its bytes are out (empty: no port chosen).
    MeasuredCall markerCall;
    QString markerPort;
    // Whether the chosen port opened and was set up; when not, no call is made and the
    // marker is reported as not measured.
    bool markerPortOpen = false;
    // What a marker call's result counts.
    QString markerOutputUnit = QStringLiteral("bytes out");
    // A change of the display, returning once the frame holding it is presented (1) or
    // when it was not seen (0). Empty: not measured.
    MeasuredCall displayChange;
    QString displayMethod;
    // Repetitions; tests use fewer.
    std::vector<int> waitRepeats{std::begin(kCheckWaitRepeats), std::end(kCheckWaitRepeats)};
    int markerRepeats = kCheckMarkerRepeats;
    int displayRepeats = kCheckDisplayRepeats;

    TimingReport run();

    // Overshoot of busy-waits of ms, repeats times; `tick` runs between waits with the share done.
    static Percentiles waitOvershoot(int ms, int repeats, const std::function<void(double)> &tick = {});
    // Duration of call, repeats times, with a pause between calls; `tick` runs between calls.
    static CallMeasure callDuration(const MeasuredCall &call, int repeats, int gapMs,
                                    const std::function<void(double)> &tick = {});
};

// Writes the report into the program folder; its path, or "" with error set.
QString writeTimingReport(const TimingReport &report, QString *error);

} // namespace vesk::markers
