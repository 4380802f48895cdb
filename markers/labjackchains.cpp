/*
 * Drives LabJack markers and timing tests through the UD driver on the handle held in MarkerPorts.
 * Each operation opens the LabJack first, then either sends one request with ePut or queues
 * several with AddRequest and runs them together with GoOne; the code goes into ports.lngErrorcode
 * and on to ports.ErrorHandler, and progress is logged through ports.labjackLog when it is set.
 * The picture chain times each stage of a loop that sends a marker, loads, shows and hides a
 * picture and waits, writes a comma-separated row per loop and ends with the mean, standard
 * deviation and relative error of the loop totals.
 */
#include "markers/labjackchains.h"

#include "app/clock.h"
#include "app/kelpounit.h"
#include "markers/labjackud.h"

#include <algorithm>
#include <cmath>

namespace vesk::markers {

namespace lj = vesk::labjack;

namespace {
void log(MarkerPorts &ports, const QString &line) {
    // The log callback is optional; without one, lines are dropped and the LabJack work still
    // runs.
    if (ports.labjackLog) ports.labjackLog(line);
}

QString ms0(double ms) {
    // Times are rounded to whole milliseconds for the log rows and summary.
    return QString::number(ms, 'f', 0);
}
} // namespace

void setPinLine(MarkerPorts &ports, long channel, bool high) {
    ports.openLabJack();
    ports.lngErrorcode = lj::ePut(ports.lngHandle, lj::LJ_ioPUT_DIGITAL_BIT, channel, high ? 1 : 0, 0);
    log(ports, QStringLiteral("Setting pin ") + QString::number(channel) +
                   (high ? QStringLiteral(" To high") : QStringLiteral(" To low")));
    ports.ErrorHandler(ports.lngErrorcode, 0);
}

void pinPulse(MarkerPorts &ports, long channel, int toggleMs) {
    ports.openLabJack();
    // The three requests run as one GoOne batch: line high, a wait of toggleMs times 1000 (5 ms
    // becomes 5000), then line low.
    lj::AddRequest(ports.lngHandle, lj::LJ_ioPUT_DIGITAL_BIT, channel, 1, 0, 0);
    lj::AddRequest(ports.lngHandle, lj::LJ_ioPUT_WAIT, 0, static_cast<double>(toggleMs) * 1000.0, 0, 0);
    lj::AddRequest(ports.lngHandle, lj::LJ_ioPUT_DIGITAL_BIT, channel, 0, 0, 0);
    ports.lngErrorcode = lj::GoOne(ports.lngHandle);
    log(ports, QStringLiteral("Pulse on channel ") + QString::number(channel) + QStringLiteral(" for ") +
                   QString::number(toggleMs) + QStringLiteral(" ms"));
    ports.ErrorHandler(ports.lngErrorcode, 0);
}

void multiPinOnOff(MarkerPorts &ports, const PinFlags &pins, bool on) {
    ports.openLabJack();
    // Pin index k drives channel k + 1; when on is false every line goes low whatever its flag,
    // and when on is true only flagged lines go high.
    for (size_t k = 0; k < pins.size(); ++k)
        lj::AddRequest(ports.lngHandle, lj::LJ_ioPUT_DIGITAL_BIT, static_cast<long>(k) + 1,
                       on && pins[k] ? 1 : 0, 0, 0);
    ports.lngErrorcode = lj::GoOne(ports.lngHandle);
    ports.ErrorHandler(ports.lngErrorcode, 0);
}

void resetLabJack(MarkerPorts &ports) {
    ports.openLabJack();
    log(ports, QStringLiteral("== Opened labjack == "));
    // The code checked here is the one left in lngErrorcode by openLabJack or an earlier call,
    // before the reset overwrites it.
    ports.ErrorHandler(ports.lngErrorcode, 0);
    ports.lngErrorcode = lj::ResetLabJack(ports.lngHandle);
    log(ports, QStringLiteral("== Reset labkack == "));
    ports.ErrorHandler(ports.lngErrorcode, 0);
}

void dacSwitch(MarkerPorts &ports, bool on) {
    if (on) {
        // The driver version is read and logged only when switching on.
        ports.dblDriverVersion = lj::GetDriverVersion();
        log(ports, QStringLiteral("UD Driver Version = ") + QString::number(ports.dblDriverVersion, 'f', 3));
    }
    ports.openLabJack();
    // The pin configuration is reset first, as its own ePut, before the DAC and digital requests
    // are queued.
    ports.lngErrorcode = lj::ePut(ports.lngHandle, lj::LJ_ioPIN_CONFIGURATION_RESET, 0, 0, 0);
    ports.ErrorHandler(ports.lngErrorcode, 0);
    lj::AddRequest(ports.lngHandle, lj::LJ_ioPUT_DAC, kDacChannel, on ? kDacOnVolts : 0.0, 0, 0);
    lj::AddRequest(ports.lngHandle, lj::LJ_ioPUT_DIGITAL_BIT, kDacDigitalChannel, on ? 1 : 0, 0, 0);
    ports.lngErrorcode = lj::GoOne(ports.lngHandle);
    ports.ErrorHandler(ports.lngErrorcode, 0);
}

void labJackMarker(MarkerPorts &ports, int value, int pinOffset, int toggleMs) {
    ports.openLabJack();
    ports.squarePulse(pinsForValue(value), pinOffset, toggleMs);
}

void markerChain(MarkerPorts &ports, int value, int count, int pinOffset, int toggleMs, int interTrainMs) {
    log(ports, QStringLiteral("====== Write a chaim of toggles ====== "));
    log(ports, QStringLiteral("Write the value: ") + QString::number(value) +
                   QStringLiteral(" with inter Toggle duration of: ") + QString::number(interTrainMs));
    // A count of zero or less sends no marker and only writes the two header lines; each marker is
    // followed by an interTrainMs wait, including the last.
    for (int i = 0; i < count; ++i) {
        labJackMarker(ports, value, pinOffset, toggleMs);
        zutimems(interTrainMs);
    }
}

void timerCheck(MarkerPorts &ports, int waitMs) {
    ports.openLabJack();
    const lj::LJ_HANDLE handle = ports.lngHandle;
    lj::AddRequest(handle, lj::LJ_ioPUT_CONFIG, lj::LJ_chTIMER_COUNTER_PIN_OFFSET, kTimerPinOffset, 0, 0);
    lj::AddRequest(handle, lj::LJ_ioPUT_CONFIG, lj::LJ_chTIMER_CLOCK_BASE, lj::LJ_tc48MHZ_DIV, 0, 0);
    lj::AddRequest(handle, lj::LJ_ioPUT_CONFIG, lj::LJ_chTIMER_CLOCK_DIVISOR, kTimerDivisor, 0, 0);
    lj::AddRequest(handle, lj::LJ_ioPUT_CONFIG, lj::LJ_chNUMBER_TIMERS_ENABLED, 1, 0, 0);
    lj::AddRequest(handle, lj::LJ_ioPUT_TIMER_MODE, 0, lj::LJ_tmPWM8, 0, 0);
    lj::AddRequest(handle, lj::LJ_ioPUT_TIMER_VALUE, 0, kTimerValue, 0, 0);
    ports.lngErrorcode = lj::GoOne(handle);
    // Results until the driver signals the end (or a failure of the whole call).
    long ioType = 0, channel = 0;
    double value = 0;
    long code = lj::GetFirstResult(handle, &ioType, &channel, &value, nullptr, nullptr);
    // Every result below LJE_MIN_GROUP_ERROR goes through ErrorHandler with its position in the
    // batch, 0 for the first.
    for (int iteration = 0; code < lj::LJE_MIN_GROUP_ERROR; ++iteration) {
        ports.ErrorHandler(code, iteration);
        code = lj::GetNextResult(handle, &ioType, &channel, &value, nullptr, nullptr);
    }
    // Any ending code other than LJE_NO_MORE_DATA_AVAILABLE is reported with iteration -1 to mark
    // it as a failure of the batch rather than of one request.
    if (code != lj::LJE_NO_MORE_DATA_AVAILABLE) ports.ErrorHandler(code, -1);
    // The counter line shows how long the wait took, as measured on the host's counter.
    log(ports, QStringLiteral("Waiting ") + QString::number(waitMs) + QStringLiteral(" ms"));
    // The wait is measured on the host counter, so the logged time shows how far zutimems ran over
    // or under the requested milliseconds.
    const int64_t start = vesk::clock().counter();
    zutimems(waitMs);
    const double elapsed = vesk::counterToMs(start, vesk::clock().counter());
    log(ports, QStringLiteral("Waited"));
    log(ports,
        QStringLiteral("Counter = ") + QString::number(elapsed, 'f', 2) + QStringLiteral(" milliseconds"));
}

ChainStats chainStats(const std::vector<double> &totals) {
    ChainStats s;
    const auto n = static_cast<double>(totals.size());
    // An empty list returns the defaults before any division by n.
    if (totals.empty()) return s;
    double sum = 0, squares = 0;
    for (const double t : totals) {
        sum += t;
        squares += t * t;
    }
    s.mean = sum / n;
    if (totals.size() > 1) {
        // Rounding can make a zero variance slightly negative; its root would be NaN.
        const double variance = std::max(0.0, (squares - sum * sum / n) / n);
        s.sd = std::sqrt(variance);
    }
    // A zero mean leaves the relative error at 0 instead of dividing by zero.
    s.relativeError = s.mean != 0 ? s.sd / s.mean : 0;
    return s;
}

QString chainRowText(int loop, const ChainRow &r) {
    // The empty seventh field sits under "load_pic_time2" so refresh2 and the marker time line up
    // with the header's last two columns; lag is printed under "Pic_duration2".
    return QStringList{QString::number(loop),
                       ms0(r.total),
                       ms0(r.duration),
                       ms0(r.load),
                       ms0(r.refresh),
                       ms0(r.lag),
                       QString(),
                       ms0(r.refresh2),
                       r.marker < 0 ? QStringLiteral("No Marker sent ") : ms0(r.marker)}
        .join(QLatin1Char(','));
}

QString chainSummaryText(const ChainStats &s) {
    return QStringLiteral("Mean time: ") + ms0(s.mean) + QStringLiteral(",  Standard Dev: ") + ms0(s.sd) +
           QStringLiteral(",  Percent error: ") + QString::number(s.relativeError, 'f', 3);
}

namespace {
// Milliseconds since the last reading, which moves on.
class Lap {
  public:
    // Both marks start at construction, so the first next() and total() measure from the moment
    // the Lap is made.
    Lap() : start_(vesk::clock().counter()), last_(start_) {}
    double next() {
        const int64_t now = vesk::clock().counter();
        const double ms = vesk::counterToMs(last_, now);
        last_ = now;
        return ms;
    }
    double total() const { return vesk::counterToMs(start_, vesk::clock().counter()); }

  private:
    int64_t start_, last_;
};
} // namespace

std::vector<ChainRow> pictureChain(MarkerPorts &ports, PictureChainPresenter &presenter,
                                   const PictureChainSettings &s, const QString &timerText,
                                   const QString &refreshText) {
    log(ports, QStringLiteral("====== Write a chain pics and marker ====== "));
    log(ports,
        QStringLiteral("Picture ID .  Write the value: %1 with inter Toggle duration of: %2 ; Duration= %3 "
                       "; Lag= %4 ; Offset= %5 ; Timer= %6 ; Refresh= %7")
            .arg(s.value)
            .arg(s.interval)
            .arg(s.durationMs)
            .arg(s.lagMs)
            .arg(s.offsetMs)
            .arg(timerText, refreshText));
    log(ports, QStringLiteral("Loop,Total_time,Pic_duration,load_pic_time,refresh_time,Pic_duration2,"
                              "load_pic_time2,refresh_time2,Marker_time"));
    // The Tick timer choice waits with oldzutimems; every other choice uses zutimems.
    const auto wait = [&s](int ms) {
        if (s.timer == ChainTimer::Tick)
            oldzutimems(ms);
        else
            zutimems(ms);
    };
    std::vector<ChainRow> rows;
    std::vector<double> totals;
    // Repetitions below 1 give no rows, and the summary is then built from empty stats.
    for (int rep = 1; rep <= s.repetitions; ++rep) {
        ChainRow r;
        Lap lap;
        if (s.markers) {
            labJackMarker(ports, s.value, s.pinOffset, s.toggleMs);
            // The marker is sent before the picture is loaded, so its time is the first lap;
            // without markers r.marker is left unset and printed as text when negative.
            r.marker = lap.next();
        }
        // A missing picture is logged and the loop goes on, so its load time still appears in the
        // row.
        if (!presenter.loadPicture(QString::fromLatin1(kTimingPictureName)))
            log(ports, QStringLiteral("could not find ") + QString::fromLatin1(kTimingPictureName) +
                           QStringLiteral(" Picture"));
        r.load = lap.next();
        if (s.refresh) presenter.showPanel(true);
        r.refresh = lap.next();
        wait(s.durationMs);
        r.duration = lap.next();
        if (s.refresh) presenter.showPanel(false);
        r.refresh2 = lap.next();
        // The pause after the picture is the lag minus the offset: a lag of 100 ms with an offset
        // of 20 ms waits 80 ms.
        wait(s.lagMs - s.offsetMs);
        r.lag = lap.next();
        // The total runs from the Lap's construction, so it spans the marker, load, show, hide and
        // both waits of this repetition.
        r.total = lap.total();
        log(ports, chainRowText(rep, r));
        rows.push_back(r);
        totals.push_back(r.total);
    }
    log(ports, chainSummaryText(chainStats(totals)));
    return rows;
}

} // namespace vesk::markers
