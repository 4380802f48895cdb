#pragma once
// The marker ports and their operations, with no widget: the serial port, the
// parallel port driven as a character display, and the LabJack pulse. The marker
// form owns one instance for the life of the process and feeds it its settings.
// Nothing here throws or shows a box: results go to the three log sinks.
#include "markers/comport.h"
#include "markers/lslmarkers.h"
#include "markers/parport.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace vesk::markers {

// Character-display protocol on the parallel port.
constexpr int short_delay = 1;  // ms after a data byte
constexpr int medium_delay = 2; // ms after each control write
constexpr int long_delay = 150; // ms after the reset on open
constexpr uint8_t control_mode = 0;
constexpr uint8_t data_mode = 4;
constexpr uint8_t neg_strobe = 1;
constexpr uint8_t display_on = 12;
constexpr uint8_t displaymode = 56;
constexpr uint8_t clear = 1;
constexpr uint8_t set_address = 128;
constexpr uint8_t first_row_first_char = 0;

// The eight LabJack marker pins; index 0 is pin 1.
using PinFlags = std::array<bool, 8>;

// Pins raised for a marker value: 1-15 binary on pins 1-4, then the wiring table
// of the trigger connector for 16-31, 32, 64 and 128; anything else raises none.
PinFlags pinsForValue(int value);
// Value the pins encode: pin k counts 2^(k-1).
int CalcValue(const PinFlags &pins);
// An integer as typed: optional sign, decimal, or hexadecimal after "$" or "0x".
std::optional<int> StrToInt(const QString &text);
// The conversion failure text for a value that is not an integer.
QString notAnIntegerText(const QString &text);

// What tasks send with: the marker form's settings, which it keeps up to date
// (its design values until then).
struct MarkerSettings {
    QString comPort = QStringLiteral("3");
    QString parallelAddress = QStringLiteral("$378");
    bool includeCrLf = false;
    QString pinOffset = QStringLiteral("7");
    QString pulseMs = QStringLiteral("5");
};

class MarkerPorts {
  public:
    using Sink = std::function<void(const QString &)>;
    MarkerPorts() = default;
    MarkerPorts(const MarkerPorts &) = delete;
    MarkerPorts &operator=(const MarkerPorts &) = delete;

    Sink ioLog;              // serial and parallel log
    Sink labjackLog;         // LabJack log
    Sink status;             // one-line status
    MarkerSettings settings; // what tasks send with

    // Serial port.
    int ComFile = kInvalidPort;
    QString comPath; // device ComFile was opened on
    // Opens the device for the port number; an open handle on the same device is kept.
    bool OpenCOMPort(const QString &number);
    bool SetupCOMPort();
    bool SendText(const QString &text, bool includeCrLf);
    QByteArray ReadText(int maxBytes = 160, int timeoutMs = 1000);
    void closeComPort();

    // Parallel port.
    std::unique_ptr<ParallelDevice> h;
    uint16_t baseaddr = 0x378;
    uint8_t lpt_port = 1;
    void PortOut(uint16_t address, uint8_t value);
    void Send_Command(uint8_t command);
    void Send_Data(QChar character);
    void Reset_LCD();
    bool openParallelPort(const QString &addressText);
    void writeParallelPort(const QString &markerText);
    void closeParallelPort();
    // "LPT" + n for every port 1-20 that opens; the port held open is listed too.
    QStringList availableParallelPorts();

    // LabJack.
    long lngHandle = 0;
    long lngErrorcode = 0;
    double dblDriverVersion = 0;
    int errornum = 0;
    void openLabJack();
    void setupLabJack();
    // One batch: pins high, device-side wait, all eight lines low; reports the result.
    void squarePulse(const PinFlags &pins, int pinOffset, int toggleMs);
    void ErrorHandler(long code, int iteration);

    // The LSL marker outlet, opened by the first run that sends to it.
    LslMarkerOutlet lsl;

  private:
    void io(const QString &line) const {
        if (ioLog) ioLog(line);
    }
    void ljLog(const QString &line) const {
        if (labjackLog) labjackLog(line);
    }
    void setStatus(const QString &text) const {
        if (status) status(text);
    }
};

// The ports tasks send through: the marker form's, which it installs for its life
// (nullptr: no marker form, markers go nowhere). Returns the previous.
MarkerPorts *activePorts();
MarkerPorts *setActivePorts(MarkerPorts *ports);

} // namespace vesk::markers
