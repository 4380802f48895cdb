/*
 * Measures busy-wait overshoot, the duration of a marker call and the duration of a display
 * change, each as a median, a 99th percentile and a maximum. It turns them into a report with
 * PASS/FAIL lines against thresholds read from the settings. run goes through the phases in order:
 * one per entry of kCheckWaitsMs, then the marker call, then the display change. It reports
 * progress as a share over all phases. A report passes only when every verdict starts with PASS,
 * so a measure that was not taken makes it incomplete. The text is written into the home folder
 * through QSaveFile.
 */
#include "markers/timingcheck.h"

#include "app/clock.h"
#include "app/kelpounit.h"
#include "app/settings.h"

#include <QFile>
#include <QSaveFile>
#include <QSysInfo>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace vesk::markers {

// The vector is taken by value, so sorting it leaves the caller's data unchanged.
Percentiles percentiles(std::vector<double> values) {
    Percentiles p;
    p.samples = static_cast<int>(values.size());
    // Empty input gives 0 samples and all figures 0, which CallMeasure::measured reads as not
    // measured.
    if (values.empty()) return p;
    std::sort(values.begin(), values.end());
    // Nearest rank, 1-based: rank ceil(q*n) clamped to 1..n. For n = 50, ceil(49.5) = 50 gives the
    // largest value, and with fewer than 100 values p99 is always the maximum.
    const auto rank = [&values](double q) {
        const auto k = static_cast<size_t>(std::ceil(q * static_cast<double>(values.size())));
        return values[std::clamp<size_t>(k, 1, values.size()) - 1];
    };
    const size_t n = values.size();
    // An even count averages the two middle values: {1, 2, 3, 4} gives 2.5.
    p.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    p.p99 = rank(0.99);
    p.max = values.back();
    return p;
}

TimingThresholds TimingThresholds::fromSettings() {
    TimingThresholds t;
    // A setting that is missing or not a number gives the default, not 0.
    const auto read = [](const char *key, double fallback) {
        bool ok = false;
        const double v =
            vesk::setting(QStringLiteral("timingcheck/") + QLatin1String(key), fallback).toDouble(&ok);
        return ok ? v : fallback;
    };
    t.waitP99Ms = read("waitP99Ms", t.waitP99Ms);
    t.waitMaxMs = read("waitMaxMs", t.waitMaxMs);
    t.markerP99Ms = read("markerP99Ms", t.markerP99Ms);
    t.displayP99Ms = read("displayP99Ms", t.displayP99Ms);
    return t;
}

namespace {
// Calls `tick` with the share done at most every kCheckProgressMs of real time.
class ProgressTicker {
  public:
    // Only a reference to tick is kept, so the ticker must not outlive the function passed in;
    // both callers keep it local to the measure.
    explicit ProgressTicker(const std::function<void(double)> &tick) : tick_(tick) {}
    void operator()(int done, int total) {
        if (!tick_) return;
        const auto now = std::chrono::steady_clock::now();
        // last_ starts at construction, so the first report comes at least kCheckProgressMs into a
        // measure, and a measure shorter than that reports nothing within it.
        if (now - last_ < std::chrono::milliseconds(kCheckProgressMs)) return;
        last_ = now;
        // A total of 0 reports the share as 1.0 instead of dividing by zero.
        tick_(total > 0 ? static_cast<double>(done) / total : 1.0);
    }

  private:
    const std::function<void(double)> &tick_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};
} // namespace

Percentiles TimingCheck::waitOvershoot(int ms, int repeats, const std::function<void(double)> &tick) {
    std::vector<double> over;
    // Negative repeats reserve nothing and run no loop, so the result has 0 samples.
    over.reserve(static_cast<size_t>(std::max(repeats, 0)));
    Clock &c = vesk::clock();
    ProgressTicker ticker(tick);
    for (int i = 0; i < repeats; ++i) {
        const int64_t start = c.counter();
        zutimems(ms);
        // Overshoot is the measured wait minus the requested ms: a 5 ms wait measured as 5.03 ms
        // gives 0.03, and a wait that returned early gives a negative value.
        over.push_back(vesk::counterToMs(start, c.counter()) - ms);
        ticker(i + 1, repeats);
    }
    return percentiles(std::move(over));
}

CallMeasure TimingCheck::callDuration(const MeasuredCall &call, int repeats, int gapMs,
                                      const std::function<void(double)> &tick) {
    CallMeasure m;
    // With no call set, the result is all zero, so measured() is false and the report says "not
    // measured".
    if (!call) return m;
    std::vector<double> took;
    Clock &c = vesk::clock();
    ProgressTicker ticker(tick);
    for (int i = 0; i < repeats; ++i) {
        const int64_t start = c.counter();
        const int out = call();
        const double ms = vesk::counterToMs(start, c.counter());
        ++m.calls;
        // Only a positive result counts as a timing; the others raise failed, so a call that never
        // puts anything out leaves measured() false.
        if (out > 0) {
            took.push_back(ms);
            m.output += out;
        } else {
            ++m.failed;
        }
        ticker(i + 1, repeats);
        // The pause follows every call, the last one too; it is outside the timing because start
        // is read again at the top of the loop.
        c.sleepMs(gapMs);
    }
    m.duration = percentiles(std::move(took));
    return m;
}

TimingReport TimingCheck::run() {
    TimingReport r;
    r.when = QDateTime::currentDateTime();
    r.machine = QSysInfo::machineHostName() + QStringLiteral(" (") + QSysInfo::prettyProductName() +
                QStringLiteral(", ") + QSysInfo::currentCpuArchitecture() + QLatin1Char(')');
    r.thresholds = TimingThresholds::fromSettings();
    // With the three waits there are 5 phases, so the marker phase starts at 3/5 = 0.6 and the
    // display phase at 0.8.
    const double phases = static_cast<double>(std::size(kCheckWaitsMs) + 2);
    // Progress of phase `index` named `what`, for the measures to report within it.
    const auto phase = [this, phases](const QString &what, size_t index) {
        if (progress) progress(what, static_cast<double>(index) / phases);
        // The returned function maps a measure's own share into its phase's slice: share 0.5 in
        // phase 1 gives (1 + 0.5) / 5 = 0.3.
        return std::function<void(double)>([this, what, index, phases](double share) {
            if (progress) progress(what, (static_cast<double>(index) + share) / phases);
        });
    };
    const size_t nWaits = std::size(kCheckWaitsMs);
    for (size_t i = 0; i < nWaits; ++i) {
        const int ms = kCheckWaitsMs[i];
        const auto tick = phase(QStringLiteral("Busy-wait of %1 ms").arg(ms), i);
        // When waitRepeats has fewer entries than there are waits, the rest run 0 times and give 0
        // samples.
        const int repeats = i < waitRepeats.size() ? waitRepeats[i] : 0;
        r.waits.push_back({ms, waitOvershoot(ms, repeats, tick)});
    }
    // Without a marker call the port name is cleared, which text() reports as "no port chosen".
    r.markerPort = markerCall ? markerPort : QString();
    r.markerPortOpen = markerCall && markerPortOpen;
    r.markerOutputUnit = markerOutputUnit;
    const auto markerTick = phase(QStringLiteral("Marker call"), nWaits);
    // A port that did not open is not called: its figure would time a write that goes nowhere.
    if (r.markerPortOpen) r.marker = callDuration(markerCall, markerRepeats, kCheckGapMs, markerTick);
    const auto displayTick = phase(QStringLiteral("Display change"), nWaits + 1);
    r.displayMethod = displayMethod;
    // An empty displayChange gives a zero CallMeasure, reported as not measured.
    r.display = callDuration(displayChange, displayRepeats, kCheckGapMs, displayTick);
    if (progress) progress(QStringLiteral("Done"), 1.0);
    return r;
}

namespace {
QString ms3(double v) {
    return QString::number(v, 'f', 3);
}
QString measureLine(const QString &what, const Percentiles &p) {
    return QStringLiteral("%1: median %2 ms, p99 %3 ms, max %4 ms (%5 samples)")
        .arg(what, ms3(p.median), ms3(p.p99), ms3(p.max))
        .arg(p.samples);
}
QString verdict(bool ok, const QString &what, double value, double limit) {
    return QStringLiteral("%1 %2: %3 ms (limit %4 ms)")
        .arg(ok ? QStringLiteral("PASS") : QStringLiteral("FAIL"), what, ms3(value), ms3(limit));
}
} // namespace

namespace {
const QString kMarkerMeasure = QStringLiteral("Marker call to byte out");
const QString kDisplayMeasure = QStringLiteral("Display change to frame drawn");

QString notMeasured(const QString &what) {
    return QStringLiteral("NOT MEASURED ") + what;
}
// Some calls of a measure put nothing out: the measure fails, as a marker that never left is no timing.
QString failedCalls(const QString &what, const CallMeasure &m) {
    // For example "FAIL marker: 3 of 300 calls put nothing out".
    return QStringLiteral("FAIL %1: %2 of %3 calls put nothing out").arg(what).arg(m.failed).arg(m.calls);
}
} // namespace

QStringList TimingReport::verdicts() const {
    QStringList out;
    for (const WaitResult &w : waits) {
        const QString what = QStringLiteral("wait %1 ms overshoot").arg(w.ms);
        // Each wait gives two verdicts, p99 and max, and no "NOT MEASURED" line; a value equal to
        // its limit passes.
        out << verdict(w.overshoot.p99 <= thresholds.waitP99Ms, what + QStringLiteral(" p99"),
                       w.overshoot.p99, thresholds.waitP99Ms);
        out << verdict(w.overshoot.max <= thresholds.waitMaxMs, what + QStringLiteral(" max"),
                       w.overshoot.max, thresholds.waitMaxMs);
    }
    if (marker.measured())
        out << verdict(marker.duration.p99 <= thresholds.markerP99Ms, QStringLiteral("marker p99"),
                       marker.duration.p99, thresholds.markerP99Ms);
    else
        out << notMeasured(kMarkerMeasure);
    // This line appears only when some calls succeeded. When all of them failed, measured() is
    // false and the "NOT MEASURED" line above stands instead.
    if (marker.measured() && marker.failed > 0) out << failedCalls(QStringLiteral("marker"), marker);
    if (display.measured())
        out << verdict(display.duration.p99 <= thresholds.displayP99Ms, QStringLiteral("display p99"),
                       display.duration.p99, thresholds.displayP99Ms);
    else
        out << notMeasured(kDisplayMeasure);
    if (display.measured() && display.failed > 0) out << failedCalls(QStringLiteral("display"), display);
    return out;
}

bool TimingReport::passed() const {
    const QStringList v = verdicts();
    // A "NOT MEASURED" line does not start with PASS, so any measure not taken makes passed()
    // false.
    return std::all_of(v.begin(), v.end(),
                       [](const QString &s) { return s.startsWith(QLatin1String("PASS")); });
}

QString TimingReport::text() const {
    QStringList lines;
    lines << QStringLiteral("VESK timing check");
    lines << QStringLiteral("Date: ") + when.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    lines << QStringLiteral("Machine: ") + machine;
    lines << QString();
    for (const WaitResult &w : waits)
        lines << measureLine(QStringLiteral("Busy-wait %1 ms overshoot").arg(w.ms), w.overshoot);
    // The causes are checked in order: no port chosen, then the port did not open, then no call
    // put anything out.
    if (markerPort.isEmpty())
        lines << kMarkerMeasure + QStringLiteral(": no port chosen: not measured");
    else if (!markerPortOpen)
        lines << kMarkerMeasure + QStringLiteral(" (") + markerPort +
                     QStringLiteral("): no port: not measured");
    else if (!marker.measured())
        lines << kMarkerMeasure + QStringLiteral(" (") + markerPort +
                     QStringLiteral("): nothing left the port: not measured");
    else
        lines << measureLine(kMarkerMeasure + QStringLiteral(" (") + markerPort + QLatin1Char(')'),
                             marker.duration) +
                     QStringLiteral(", %1 %2").arg(marker.output).arg(markerOutputUnit);
    if (display.measured())
        lines << measureLine(kDisplayMeasure, display.duration);
    else
        lines << kDisplayMeasure + QStringLiteral(": not measured");
    if (!displayMethod.isEmpty()) lines << QStringLiteral("  How: ") + displayMethod;
    lines << QStringLiteral("  Not seen: the monitor's own delay (scan-out and panel response) after the "
                            "frame is presented; a photo-sensor on the screen measures it.");
    lines << QString();
    const QStringList all = verdicts();
    lines << all;
    const bool failed = std::any_of(all.begin(), all.end(),
                                    [](const QString &s) { return s.startsWith(QLatin1String("FAIL")); });
    // Three outcomes: every line PASS, any line FAIL, or else only "NOT MEASURED" lines besides
    // PASS, which is reported as incomplete.
    lines << (passed() ? QStringLiteral("Result: PASS")
              : failed ? QStringLiteral("Result: FAIL")
                       : QStringLiteral("Result: INCOMPLETE (a measure was not taken)"));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The name has a resolution of one second, so two reports made in the same second share one file
// name.
QString TimingReport::fileName() const {
    return QStringLiteral("veskTimingCheck_") + when.toString(QStringLiteral("yyyyMMdd_hhmmss")) +
           QStringLiteral(".txt");
}

QString writeTimingReport(const TimingReport &report, QString *error) {
    const QString path = vesk::homePath(report.fileName());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file at that path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(report.text().toUtf8()) < 0 ||
        !file.commit()) {
        if (error)
            *error = QStringLiteral("Could not write ") + path + QStringLiteral(": ") + file.errorString();
        // The empty path marks the failure; error is filled only when a pointer was given.
        return {};
    }
    return path;
}

} // namespace vesk::markers
