#pragma once
// The bench's receiver of a synchronisation box's data stream, with no widget: a
// serial port (termios) or a TCP connection (non-blocking socket), polled by the
// form's timer. Each poll reads what has arrived, logs it as hexadecimal, cuts it
// into lines, and turns each line into a photo-sensor and a marker value that
// the form plots. Results go to the sinks; nothing throws.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <functional>

namespace vesk::markers {

// Receiver constants.
constexpr int kRecvPacketBytes = 4096;    // most bytes taken in one poll
constexpr int kRecvFlushAfterMs = 2000;   // a partial line is taken after this long without data
constexpr int kRecvBufferCap = 64 * 1024; // longest line kept; a longer run is cut
constexpr int kHexSliceChars = 16;        // characters per line of the hexadecimal log
constexpr int kMissingValue = -9;         // a field that is not an integer
constexpr int kPhotoField = 5;            // field of the photo-sensor value
constexpr int kMarkerFieldBase = 15;      // field of analogue marker 1
constexpr int kConnectTimeoutMs = 3000;   // TCP connect
constexpr int kDefaultBaud = 115200;

// Baud rates offered for the serial connection.
const QList<int> &receiverBaudRates();

// One received line: its printable characters (32-126) and the values to plot.
struct SyncSample {
    QString line;
    int photo = kMissingValue;
    int marker = kMissingValue;
};
// markerIndex: 0-6, the "Analog Marker to Plot" item.
SyncSample parseSyncLine(const QByteArray &raw, int markerIndex);

// Cuts complete lines off the front of buffer at CR, CR LF or LF; the rest stays.
// skipLf carries a CR that ended the last call, so its LF in the next packet
// does not make an empty line. Empty lines are dropped.
QList<QByteArray> takeLines(QByteArray &buffer, bool &skipLf);

// The hexadecimal log of one packet: 16 characters a line.
QStringList hexLogLines(const QByteArray &packet, const QTime &time);

// Plot settings and state of the two charts.
struct PlotSettings {
    int windowSize = 10000;
    int photoMax = 20; // points at or above it are not plotted
    int markerMax = 10;
    int markerIndex = 1; // "Analog Marker to Plot" "2"
};

class SyncReceiver {
  public:
    struct Sinks {
        std::function<void(const QString &)> log;    // log list
        std::function<void(const QString &)> data;   // data list
        std::function<void(const QString &)> status; // status label
        // A point for both charts at x.
        std::function<void(int x, int photo, int marker)> plot;
        // Both charts drop their first n points; their x axes start at axisStart.
        std::function<void(int n, int axisStart)> dropWindow;
    };

    SyncReceiver() = default;
    ~SyncReceiver();
    SyncReceiver(const SyncReceiver &) = delete;
    SyncReceiver &operator=(const SyncReceiver &) = delete;

    Sinks sinks;
    PlotSettings plot;
    int pollIntervalMs = 5;
    std::function<QTime()> now = [] { return QTime::currentTime(); };

    // Serial: a port name ("ttyS0") or a device path; 8N1, no flow control.
    bool connectSerial(const QString &port, int baud, bool dtr, bool rts);
    bool connectSocket(const QString &host, int port);
    void disconnect();
    bool connected() const { return fd_ >= 0; }
    bool isSocket() const { return SocketNotSerial; }
    int descriptor() const { return fd_; }

    // One tick of the poll timer.
    void poll();
    // Clears the buffer and the plot state (the form clears its lists and charts).
    void reset();

    // State as the bench names it.
    bool SocketNotSerial = false;
    QByteArray GlobStr;           // received, not yet cut into lines
    int TimerEventsSinceData = 0; // polls since data last arrived
    int beginchart = 1;           // next point number

  private:
    void receivePacket(const QByteArray &packet);
    void takeLine(const QByteArray &raw);
    void log(const QString &line) const {
        if (sinks.log) sinks.log(line);
    }
    int pollsBeforeFlush() const;
    int fd_ = -1;
    bool skipLf_ = false;
};

// Device path of a serial port name; a path is kept as it stands.
QString serialPortPath(const QString &port);
// The serial ports of this machine (pseudo-terminals are not listed: type their path).
QStringList serialPortNames();

} // namespace vesk::markers
