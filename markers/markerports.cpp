/*
 * Drives the three marker outputs and the helpers they share. Marker values become eight pin flags
 * through pinsForValue and CalcValue for the LabJack pulse, and typed text becomes integers
 * through StrToInt. The serial part keeps one open device in ComFile and reuses it while its path
 * matches. The parallel part writes bytes to a character display through PortOut, with fixed
 * millisecond waits between the data and strobe writes. The LabJack part queues requests and runs
 * them as one batch; outcomes go to the log and status sinks, and setActivePorts can install one
 * instance for the whole process.
 */
#include "markers/markerports.h"

#include "app/clock.h"
#include "markers/labjackud.h"

#include <termios.h>

namespace vesk::markers {

namespace lj = vesk::labjack;

PinFlags pinsForValue(int value) {
    // Lines raised (bit k-1 = pin k) for 16-31, as the trigger connector is wired.
    static constexpr uint8_t kWired16to31[16] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80,
                                                 0x90, 0xA0, 0xB0, 0xC0, 0xC0, 0xD0, 0xE0, 0xF0};
    // Values outside 1-31 that are not 32, 64 or 128 leave lines at 0, so no pin is raised. The
    // 16-31 range is looked up in the table rather than computed.
    uint8_t lines = 0;
    if (value >= 1 && value <= 15)
        lines = static_cast<uint8_t>(value);
    else if (value >= 16 && value <= 31)
        lines = kWired16to31[value - 16];
    else if (value == 32 || value == 64 || value == 128)
        lines = static_cast<uint8_t>(value);
    // Bit k of lines becomes p[k]. For 5 (binary 101) pins 1 and 3 are raised, and 32 raises only
    // pin 6.
    PinFlags p{};
    for (size_t k = 0; k < p.size(); ++k)
        p[k] = (lines >> k) & 1;
    return p;
}

int CalcValue(const PinFlags &pins) {
    // Adds 2^k for each raised index, so pins 1 and 3 give 1 + 4 = 5. For 1-15, 32, 64 and 128
    // this undoes pinsForValue.
    int v = 0;
    for (size_t k = 0; k < pins.size(); ++k)
        if (pins[k]) v += 1 << k;
    return v;
}

std::optional<int> StrToInt(const QString &text) {
    QString t = text.trimmed();
    // One leading sign is accepted before any hex prefix. "-$1F" gives -31, while "$-1F" and "+-5"
    // fail the second sign check below.
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    int base = 10;
    if (t.startsWith(QLatin1Char('$'))) {
        base = 16;
        t.remove(0, 1);
    } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        t.remove(0, 2);
    }
    // A bare sign or prefix leaves nothing to parse and is rejected, as is a second sign.
    if (t.isEmpty() || t.startsWith(QLatin1Char('+')) || t.startsWith(QLatin1Char('-'))) return std::nullopt;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok, base);
    // Digits that are invalid for the base, or a value beyond the long long range, leave ok false.
    if (!ok) return std::nullopt;
    const qlonglong s = negative ? -v : v;
    // The sign is applied before the range check, so "-0x80000000" is accepted as INT32_MIN while
    // "0x80000000" is rejected.
    if (s < INT32_MIN || s > INT32_MAX) return std::nullopt;
    return static_cast<int>(s);
}

QString notAnIntegerText(const QString &text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

// ---- Serial port ----

bool MarkerPorts::OpenCOMPort(const QString &number) {
    const QString path = serialDevicePath(number);
    termios probe{};
    // The open handle is kept only when it was opened on the same device and tcgetattr still
    // succeeds on it; otherwise it is closed and the device is opened afresh.
    if (ComFile != kInvalidPort && path == comPath && ::tcgetattr(ComFile, &probe) == 0) {
        setStatus(QStringLiteral("opened port")); // a later task reuses the open port
        return true;
    }
    closeSerialDevice(ComFile);
    // Clearing comPath before the open means a failed open leaves both ComFile and comPath empty,
    // so the next call cannot take the reuse path.
    comPath.clear();
    ComFile = openSerialDevice(path);
    if (ComFile == kInvalidPort) {
        setStatus(QStringLiteral("open port FAILED"));
        return false;
    }
    comPath = path;
    setStatus(QStringLiteral("opened port"));
    return true;
}

bool MarkerPorts::SetupCOMPort() {
    // Works on whatever ComFile holds, so OpenCOMPort comes first; the status line reports the
    // outcome either way.
    const bool ok = setupSerialDevice(ComFile);
    setStatus(ok ? QStringLiteral("Port setup") : QStringLiteral("Port setup FAILED"));
    return ok;
}

bool MarkerPorts::SendText(const QString &text, bool includeCrLf) {
    QByteArray bytes = text.toLatin1();
    // The CR LF pair is added to the bytes only, so the log line below shows the text without it.
    if (includeCrLf) bytes.append("\r\n", 2);
    const bool ok = writeSerialDevice(ComFile, bytes);
    // The log entry is written whether or not the write succeeded; only the return value tells.
    io(QStringLiteral("Sent text to comm port:  ") + text);
    return ok;
}

QByteArray MarkerPorts::ReadText(int maxBytes, int timeoutMs) {
    return readSerialDevice(ComFile, maxBytes, timeoutMs);
}

void MarkerPorts::closeComPort() {
    // The status reports a close even when no port was open.
    closeSerialDevice(ComFile);
    comPath.clear();
    setStatus(QStringLiteral("Closed Com port"));
}

// ---- Parallel port ----

void MarkerPorts::PortOut(uint16_t address, uint8_t value) {
    // Only two addresses are recognised: baseaddr is the data register and baseaddr + 2 the
    // control register. Any other address is ignored, and WriteParPort writes nothing when h holds
    // no port.
    if (address == baseaddr)
        WriteParPort(h.get(), TParPortReg::TPRData, value);
    else if (address == static_cast<uint16_t>(baseaddr + 2))
        WriteParPort(h.get(), TParPortReg::TPRControl, value);
}

namespace {
void sleepMs(int ms) {
    vesk::clock().sleepMs(ms);
}
} // namespace

void MarkerPorts::Send_Command(uint8_t command) {
    // Each command takes about 1 + 2 + 2 = 5 ms. The byte goes onto the data lines first, then the
    // control register is set to command mode and then has the strobe bit added, so the strobe
    // changes only after the byte has been out for short_delay.
    const auto control = static_cast<uint16_t>(baseaddr + 2);
    PortOut(baseaddr, command);
    sleepMs(short_delay);
    PortOut(control, control_mode);
    sleepMs(medium_delay);
    PortOut(control, control_mode + neg_strobe);
    sleepMs(medium_delay);
}

void MarkerPorts::Send_Data(QChar character) {
    const auto control = static_cast<uint16_t>(baseaddr + 2);
    // Only the low byte of the UTF-16 unit is sent: 'é' (U+00E9) sends 0xE9, and characters above
    // U+00FF lose their high byte.
    PortOut(baseaddr, static_cast<uint8_t>(character.unicode() & 0xFF));
    sleepMs(short_delay);
    // Same sequence as Send_Command, but with data_mode, which is the control bit the ppdev back
    // end treats as init (4).
    PortOut(control, data_mode);
    sleepMs(medium_delay);
    PortOut(control, data_mode + neg_strobe);
    sleepMs(medium_delay);
}

void MarkerPorts::Reset_LCD() {
    // Command mode is set before the three commands. The sequence also runs with no open port, in
    // which case every write is dropped.
    PortOut(static_cast<uint16_t>(baseaddr + 2), control_mode);
    sleepMs(short_delay);
    Send_Command(display_on);
    Send_Command(displaymode);
    Send_Command(clear);
}

bool MarkerPorts::openParallelPort(const QString &addressText) {
    // Only 0-0xFFFF is taken as the base address. "$378" gives 0x378, so data writes go to 0x378
    // and control writes to 0x37A. The address only decides which PortOut addresses count; the
    // device that opens is chosen by lpt_port.
    if (const auto address = StrToInt(addressText); address && *address >= 0 && *address <= 0xFFFF)
        baseaddr = static_cast<uint16_t>(*address);
    else
        io(notAnIntegerText(addressText) + QStringLiteral(" (parallel address kept at ") +
           QString::number(baseaddr) + QStringLiteral(")"));
    CloseParPort(h); // a repeated open starts from a fresh claim of the port
    h = OpenParPort(lpt_port);
    // The display is reset and pointed at its first cell even when the open failed, in which case
    // the writes are dropped; set_address + first_row_first_char is 128 + 0.
    Reset_LCD();
    sleepMs(long_delay);
    Send_Command(set_address + first_row_first_char);
    if (h)
        io(QStringLiteral("Opened paralled port "));
    else
        io(QStringLiteral("Could not open parallel port LPT") + QString::number(lpt_port));
    return h != nullptr;
}

void MarkerPorts::writeParallelPort(const QString &markerText) {
    // Only the first character reaches the display. set_address is sent each time, so every marker
    // is written to the same cell, and empty text sends a zero byte.
    const QString text = markerText.left(10);
    Send_Command(set_address);
    const QChar c = text.isEmpty() ? QChar(0) : text.at(0);
    Send_Data(c);
    io(QStringLiteral("Sent text to parallel port:  ") + markerText + QStringLiteral("   ; Charcter: ") +
       (text.isEmpty() ? QString() : QString(c)));
}

void MarkerPorts::closeParallelPort() {
    CloseParPort(h);
    setStatus(QStringLiteral("Closed parallel port"));
}

QStringList MarkerPorts::availableParallelPorts() {
    QStringList ports;
    // Port numbers 1-20 are probed in turn, and the port held open is listed without probing it.
    for (int n = 1; n <= 20; ++n) {
        if ((h && n == lpt_port) || parallelPortExists(n))
            ports << QStringLiteral("LPT") + QString::number(n);
    }
    return ports;
}

// ---- LabJack ----

void MarkerPorts::openLabJack() {
    // The handle is zeroed first, and the result code is stored in lngErrorcode for setupLabJack
    // to report.
    lngHandle = 0;
    lngErrorcode = lj::OpenLabJack(lj::LJ_dtU3, lj::LJ_ctUSB, "1", 1, &lngHandle);
}

void MarkerPorts::setupLabJack() {
    ljLog(QStringLiteral("====== Setup labjack pressed ====== "));
    openLabJack();
    ljLog(QStringLiteral("== Attempt to Open labjack == "));
    // Each step's code goes through ErrorHandler with iteration 0, and the later steps run even
    // after a failed open.
    ErrorHandler(lngErrorcode, 0);
    dblDriverVersion = lj::GetDriverVersion();
    ljLog(QStringLiteral("UD Driver Version = ") + QString::number(dblDriverVersion, 'f', 3));
    ljLog(QString(46, QLatin1Char('+')));
    // Resets the pin configuration; its code replaces the open code in lngErrorcode.
    lngErrorcode = lj::ePut(lngHandle, lj::LJ_ioPIN_CONFIGURATION_RESET, 0, 0, 0);
    ljLog(QStringLiteral("Reset labjack to default values."));
    ErrorHandler(lngErrorcode, 0);
}

// Nothing reaches the device until GoOne, because AddRequest only queues. The channel is pinOffset
// + pin number, so with the default offset "7", pins 1 and 3 (value 5) drive channels 8 and 10.
void MarkerPorts::squarePulse(const PinFlags &pins, int pinOffset, int toggleMs) {
    for (size_t k = 0; k < pins.size(); ++k)
        if (pins[k])
            lngErrorcode = lj::AddRequest(lngHandle, lj::LJ_ioPUT_DIGITAL_BIT,
                                          pinOffset + static_cast<long>(k) + 1, 1, 0, 0);
    // toggleMs is passed multiplied by 1000, that is in microseconds, so 5 ms becomes 5000.
    lngErrorcode =
        lj::AddRequest(lngHandle, lj::LJ_ioPUT_WAIT, 0, static_cast<double>(toggleMs) * 1000.0, 0, 0);
    // All eight channels are sent low, including those that were not raised.
    for (size_t k = 0; k < pins.size(); ++k)
        lngErrorcode = lj::AddRequest(lngHandle, lj::LJ_ioPUT_DIGITAL_BIT,
                                      pinOffset + static_cast<long>(k) + 1, 0, 0, 0);
    // Each AddRequest overwrote lngErrorcode, so the code reported below is the one GoOne returns.
    lngErrorcode = lj::GoOne(lngHandle);
    ljLog(QStringLiteral("Pulse value ") + QString::number(CalcValue(pins)) + QStringLiteral(" for ") +
          QString::number(toggleMs) + QStringLiteral(" ms"));
    ErrorHandler(lngErrorcode, 0);
}

void MarkerPorts::ErrorHandler(long code, int iteration) {
    if (code == lj::LJE_NOERROR) {
        ljLog(QStringLiteral("Function carried out correctly "));
        return;
    }
    // errornum is logged before it is incremented, so the first error reported is numbered 0.
    ljLog(QStringLiteral("Error num = ") + QString::number(errornum) + QStringLiteral("  Voltage change = ") +
          QString::number(code));
    ++errornum;
    // ErrorToString fills this fixed buffer, which is read back as Latin-1 text.
    char text[256];
    lj::ErrorToString(code, text);
    ljLog(QStringLiteral("++++++++++++Begin error report++++++++++++++++++"));
    ljLog(QStringLiteral("Error number = ") + QString::number(code));
    ljLog(QStringLiteral("Error string = ") + QString::fromLatin1(text));
    ljLog(QStringLiteral("Iteration = ") + QString::number(iteration));
    // Codes above LJE_MIN_GROUP_ERROR add a connection hint to the report.
    if (code > lj::LJE_MIN_GROUP_ERROR)
        ljLog(QStringLiteral("Above error occured, please make sure DAC is connected"));
    ljLog(QStringLiteral("++++++++++++End error report++++++++++++++++++"));
}

namespace {
// The one process-wide instance. It is null when nothing is installed, and it is not owned here.
MarkerPorts *g_active = nullptr;
}

MarkerPorts *activePorts() {
    return g_active;
}

MarkerPorts *setActivePorts(MarkerPorts *ports) {
    // Returning the previous pointer lets a caller restore it when its own instance goes away.
    MarkerPorts *previous = g_active;
    g_active = ports;
    return previous;
}

} // namespace vesk::markers
