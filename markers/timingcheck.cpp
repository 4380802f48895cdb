#include "markers/timingcheck.h"

#include "app/clock.h"
#include "app/kelpounit.h"
#include "app/settings.h"

#include <QFile>
#include <QSaveFile>
#include <QSysInfo>
#include <algorithm>
#include <cmath>

namespace vesk::markers {

Percentiles percentiles(std::vector<double> values) {
    Percentiles p;
    p.samples = static_cast<int>(values.size());
    if (values.empty()) return p;
    std::sort(values.begin(), values.end());
    const auto rank = [&values](double q) {
        const auto k = static_cast<size_t>(std::ceil(q * static_cast<double>(values.size())));
        return values[std::clamp<size_t>(k, 1, values.size()) - 1];
    };
    const size_t n = values.size();
    p.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    p.p99 = rank(0.99);
    p.max = values.back();
    return p;
}

TimingThresholds TimingThresholds::fromSettings() {
    TimingThresholds t;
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

Percentiles TimingCheck::waitOvershoot(int ms, int repeats) {
    std::vector<double> over;
    over.reserve(static_cast<size_t>(std::max(repeats, 0)));
    Clock &c = vesk::clock();
    for (int i = 0; i < repeats; ++i) {
        const int64_t start = c.counter();
        zutimems(ms);
        over.push_back(vesk::counterToMs(start, c.counter()) - ms);
    }
    return percentiles(std::move(over));
}

Percentiles TimingCheck::callDuration(const std::function<void()> &call, int repeats, int gapMs) {
    std::vector<double> took;
    if (!call) return {};
    Clock &c = vesk::clock();
    for (int i = 0; i < repeats; ++i) {
        const int64_t start = c.counter();
        call();
        took.push_back(vesk::counterToMs(start, c.counter()));
        c.sleepMs(gapMs);
    }
    return percentiles(std::move(took));
}

TimingReport TimingCheck::run() {
    TimingReport r;
    r.when = QDateTime::currentDateTime();
    r.machine = QSysInfo::machineHostName() + QStringLiteral(" (") + QSysInfo::prettyProductName() +
                QStringLiteral(", ") + QSysInfo::currentCpuArchitecture() + QLatin1Char(')');
    r.thresholds = TimingThresholds::fromSettings();
    const auto step = [this](const QString &what, double done) {
        if (progress) progress(what, done);
    };
    const size_t nWaits = std::size(kCheckWaitsMs);
    for (size_t i = 0; i < nWaits; ++i) {
        const int ms = kCheckWaitsMs[i];
        step(QStringLiteral("Busy-wait of %1 ms").arg(ms), static_cast<double>(i) / (nWaits + 2));
        const int repeats = i < waitRepeats.size() ? waitRepeats[i] : 0;
        r.waits.push_back({ms, waitOvershoot(ms, repeats)});
    }
    r.markerPort = markerCall ? markerPort : QString();
    step(QStringLiteral("Marker call"), static_cast<double>(nWaits) / (nWaits + 2));
    r.marker = callDuration(markerCall, markerRepeats, kCheckGapMs);
    step(QStringLiteral("Display change"), static_cast<double>(nWaits + 1) / (nWaits + 2));
    r.display = callDuration(displayChange, displayRepeats, kCheckGapMs);
    step(QStringLiteral("Done"), 1.0);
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

QStringList TimingReport::verdicts() const {
    QStringList out;
    for (const WaitResult &w : waits) {
        const QString what = QStringLiteral("wait %1 ms overshoot").arg(w.ms);
        out << verdict(w.overshoot.p99 <= thresholds.waitP99Ms, what + QStringLiteral(" p99"),
                       w.overshoot.p99, thresholds.waitP99Ms);
        out << verdict(w.overshoot.max <= thresholds.waitMaxMs, what + QStringLiteral(" max"),
                       w.overshoot.max, thresholds.waitMaxMs);
    }
    if (marker.samples > 0)
        out << verdict(marker.p99 <= thresholds.markerP99Ms, QStringLiteral("marker p99"), marker.p99,
                       thresholds.markerP99Ms);
    if (display.samples > 0)
        out << verdict(display.p99 <= thresholds.displayP99Ms, QStringLiteral("display p99"), display.p99,
                       thresholds.displayP99Ms);
    return out;
}

bool TimingReport::passed() const {
    const QStringList v = verdicts();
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
    lines << (marker.samples > 0
                  ? measureLine(QStringLiteral("Marker call to byte out (") + markerPort + QLatin1Char(')'),
                                marker)
                  : QStringLiteral("Marker call to byte out: no port chosen"));
    lines << (display.samples > 0 ? measureLine(QStringLiteral("Display change to frame drawn"), display)
                                  : QStringLiteral("Display change to frame drawn: not measured"));
    lines << QString();
    lines << verdicts();
    lines << (passed() ? QStringLiteral("Result: PASS") : QStringLiteral("Result: FAIL"));
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString TimingReport::fileName() const {
    return QStringLiteral("veskTimingCheck_") + when.toString(QStringLiteral("yyyyMMdd_hhmmss")) +
           QStringLiteral(".txt");
}

QString writeTimingReport(const TimingReport &report, QString *error) {
    const QString path = vesk::homePath(report.fileName());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(report.text().toUtf8()) < 0 ||
        !file.commit()) {
        if (error)
            *error = QStringLiteral("Could not write ") + path + QStringLiteral(": ") + file.errorString();
        return {};
    }
    return path;
}

} // namespace vesk::markers
