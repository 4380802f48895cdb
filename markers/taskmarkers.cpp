/*
 * Maps a definition's EEG value to a marker kind and carries a task's start and send calls to the
 * active marker ports. Every hardware call goes through one guard, which does nothing when no
 * ports are active and turns any exception into a warning. start opens or sets up the port of the
 * kind. For LSL or a mirrored port it first opens the outlet and waits for a recorder. send tells
 * the observer, reads the LSL time, writes to the port, then pushes the same code and time to the
 * outlet. The observer is one process-wide function, replaced through setMarkerObserver.
 */
#include "markers/taskmarkers.h"

#include "markers/markerports.h"

#include <QtGlobal>
#include <exception>

namespace vesk::markers {

namespace {
// The one boundary between a task and the marker hardware.
template <typename F> void guarded(const char *what, F &&f) {
    // A null result means no marker hardware is set up; f is then never called, so the lambdas can
    // assume a valid port set.
    MarkerPorts *ports = activePorts();
    if (!ports) return;
    try {
        f(*ports);
    } catch (const std::exception &e) {
        // The exception ends only this one call and the task carries on; the name in `what` tells
        // in the warning which step failed.
        qWarning("marker %s failed: %s", what, e.what());
    } catch (...) {
        qWarning("marker %s failed", what);
    }
}

void labJackNote(MarkerPorts &p, const QString &line) {
    if (p.labjackLog) p.labjackLog(line);
}

void ioNote(MarkerPorts &p, const QString &line) {
    if (p.ioLog) p.ioLog(line);
}

bool openLsl(MarkerPorts &p) {
    // On success the outlet's name goes to the IO log; on failure the outlet's error goes there
    // and the status line shows "LSL unavailable".
    if (p.lsl.open(currentLslDescription())) {
        ioNote(p, QStringLiteral("LSL stream \"%1\" open").arg(p.lsl.description().name));
        return true;
    }
    ioNote(p, p.lsl.error());
    if (p.status) p.status(QStringLiteral("LSL unavailable"));
    return false;
}

// Before a run's first marker: a recorder needs a moment to find a new outlet and
// connect, and markers pushed before it has are lost to it.
void openLslForRun() {
    guarded("LSL open", [](MarkerPorts &p) {
        // A failed open skips the wait; openLsl has already logged why.
        if (!openLsl(p)) return;
        const double wait = lslConsumerWaitSeconds();
        const QString name = p.lsl.description().name;
        // The wait's result only picks which line goes to the IO log; markers are sent whether or
        // not a recorder connected.
        ioNote(p, p.lsl.waitForConsumer(wait)
                      ? QStringLiteral("LSL recorder connected to \"%1\"").arg(name)
                      : QStringLiteral("No LSL recorder connected to \"%1\" within %2 s; markers are sent "
                                       "all the same")
                            .arg(name)
                            .arg(wait));
    });
}
} // namespace

void openLslOutletEarly() {
    // The result of openLsl is not needed here, since it logs and sets the status itself.
    guarded("LSL open", [](MarkerPorts &p) { openLsl(p); });
}

MarkerKind markerKind(int eeg) {
    // Any value outside 1-4, including 0 and negatives, gives None; active() is then false and
    // send does nothing.
    switch (eeg) {
    case 1:
        return MarkerKind::Serial;
    case 2:
        return MarkerKind::Parallel;
    case 3:
        return MarkerKind::LabJack;
    case 4:
        return MarkerKind::Lsl;
    default:
        return MarkerKind::None;
    }
}

TaskMarkers::TaskMarkers(int eeg) : kind_(markerKind(eeg)) {
    // Only the hardware kinds can mirror: Lsl already sends to the outlet and None sends nowhere,
    // so mirror_ stays false for both.
    mirror_ =
        (kind_ == MarkerKind::Serial || kind_ == MarkerKind::Parallel || kind_ == MarkerKind::LabJack) &&
        lslMirrorOn();
}

void TaskMarkers::start() const {
    // The outlet is opened and the recorder wait is spent here, inside start, before the port is
    // opened and before any marker.
    if (toLsl()) openLslForRun();
    switch (kind_) {
    case MarkerKind::Serial:
        guarded("open", [](MarkerPorts &p) {
            p.OpenCOMPort(p.settings.comPort);
            p.SetupCOMPort();
        });
        break;
    case MarkerKind::Parallel:
        guarded("open", [](MarkerPorts &p) {
            p.openParallelPort(p.settings.parallelAddress);
            p.SetupCOMPort(); // the serial set-up runs for the parallel port too
        });
        break;
    case MarkerKind::LabJack:
        guarded("set-up", [](MarkerPorts &p) { p.setupLabJack(); });
        break;
    case MarkerKind::Lsl:
    case MarkerKind::None:
        break;
    }
}

void TaskMarkers::send(int code) const {
    // The code goes out as its decimal text, for example 12 as "12".
    if (active()) send(QString::number(code));
}

namespace {
MarkerObserver g_observer;
} // namespace

MarkerObserver setMarkerObserver(MarkerObserver observer) {
    // The previous observer is handed back so a caller, such as the dry run, can put it back when
    // done.
    MarkerObserver previous = std::move(g_observer);
    g_observer = std::move(observer);
    return previous;
}

void TaskMarkers::send(const QString &code) const {
    // The observer is told before any write, so it counts a marker even when the port write then
    // fails.
    if (g_observer && active()) g_observer(kind_, code);
    // The moment of sending, read before the port write so both carry the same time.
    MarkerPorts *ports = toLsl() ? activePorts() : nullptr;
    // Stays 0.0 when there is no LSL target or the outlet is closed; the push below checks the
    // same condition and is then skipped.
    const double stamp = ports && ports->lsl.isOpen() ? ports->lsl.now() : 0.0;
    switch (kind_) {
    case MarkerKind::Serial:
        guarded("write", [&](MarkerPorts &p) { p.SendText(code, p.settings.includeCrLf); });
        break;
    case MarkerKind::Parallel:
        guarded("write", [&](MarkerPorts &p) { p.writeParallelPort(code); });
        break;
    case MarkerKind::LabJack:
        guarded("pulse", [&](MarkerPorts &p) {
            // Logged only: a task must never stop on a box in front of the participant.
            const MarkerSettings &set = p.settings;
            // The first of code, pin offset and pulse length that is not an integer is named in
            // the LabJack log and no pulse goes out; the return leaves only this lambda, so the
            // LSL push below still runs.
            const auto value = StrToInt(code);
            const auto offset = StrToInt(set.pinOffset), toggle = StrToInt(set.pulseMs);
            if (!value || !offset || !toggle) {
                labJackNote(p, notAnIntegerText(!value    ? code
                                                : !offset ? set.pinOffset
                                                          : set.pulseMs) +
                                   QStringLiteral("; no marker sent"));
                return;
            }
            p.openLabJack();
            p.squarePulse(pinsForValue(*value), *offset, *toggle);
        });
        break;
    case MarkerKind::Lsl:
    case MarkerKind::None:
        break;
    }
    // This runs after the port write for every kind, so a mirrored marker still reaches the outlet
    // when the write threw.
    if (ports && ports->lsl.isOpen())
        guarded("LSL push", [&](MarkerPorts &p) {
            // A refused push is written to the IO log; the task is not told.
            if (!p.lsl.push(code, stamp)) ioNote(p, p.lsl.error());
        });
}

} // namespace vesk::markers
