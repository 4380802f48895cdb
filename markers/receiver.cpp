/*
 * Receives comma-separated sync lines from a serial device or a TCP socket and turns each line
 * into a plotted sample. connectSerial or connectSocket opens a non-blocking descriptor in fd_,
 * and poll is called repeatedly, pollIntervalMs apart. Each call reads one packet, logs it as hex,
 * appends it to GlobStr and hands every complete line to takeLine. takeLine parses the photo and
 * marker fields and feeds the data, status, plot and window sinks. An unterminated remainder is
 * still delivered after an idle period, when the connection is lost, or once it reaches the buffer
 * cap.
 */
#include "markers/receiver.h"

#include "markers/markerports.h"

#include <QSerialPortInfo>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace vesk::markers {

const QList<int> &receiverBaudRates() {
    // These are exactly the rates speedOf maps. Any other rate gives B0, which connectSerial
    // treats as a configuration failure.
    static const QList<int> rates{50,   75,   110,  134,   150,   200,   300,    600,    1200,  1800,
                                  2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800};
    return rates;
}

namespace {
speed_t speedOf(int baud) {
    switch (baud) {
    case 50:
        return B50;
    case 75:
        return B75;
    case 110:
        return B110;
    case 134:
        return B134;
    case 150:
        return B150;
    case 200:
        return B200;
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 1800:
        return B1800;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    default:
        return B0;
    }
}

// Sets or clears one modem line. A device without modem lines (a pseudo-terminal)
// has nothing to set, which is not a failure.
bool setModemLine(int fd, int line, bool on) {
    // TIOCMBIS raises the line and TIOCMBIC drops it.
    if (::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
    return errno == ENOTTY || errno == EINVAL;
}

QString hex2(unsigned char c) {
    // Two uppercase, zero-padded hex digits: 10 gives "0A".
    return QStringLiteral("%1").arg(static_cast<int>(c), 2, 16, QLatin1Char('0')).toUpper();
}
} // namespace

SyncSample parseSyncLine(const QByteArray &raw, int markerIndex) {
    SyncSample s;
    // Only printable ASCII 32-126 is kept, so CR, LF, tabs and bytes above 126 vanish from both
    // the shown line and the parsed fields.
    for (const char ch : raw)
        if (static_cast<unsigned char>(ch) >= 32 && static_cast<unsigned char>(ch) <= 126)
            s.line.append(QLatin1Char(ch));
    const QStringList fields = s.line.split(QLatin1Char(','));
    // A field that is absent or not an integer becomes kMissingValue. Fields go through StrToInt,
    // so " $1F" yields 31.
    auto field = [&fields](int i) {
        if (i < 0 || i >= fields.size()) return kMissingValue;
        const auto v = StrToInt(fields.at(i));
        return v ? *v : kMissingValue;
    };
    s.photo = field(kPhotoField);
    // The marker column is chosen by markerIndex, counted from kMarkerFieldBase.
    s.marker = field(kMarkerFieldBase + markerIndex);
    return s;
}

QList<QByteArray> takeLines(QByteArray &buffer, bool &skipLf) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    // The LF of a CR that ended the previous buffer may arrive first here; it is skipped rather
    // than ending an empty line.
    if (skipLf && !buffer.isEmpty() && buffer.at(0) == '\n') start = 1;
    // The pending flag is cleared only once data arrives, so a call with an empty buffer keeps it.
    if (!buffer.isEmpty()) skipLf = false;
    for (qsizetype i = start; i < buffer.size(); ++i) {
        const char c = buffer.at(i);
        if (c != '\r' && c != '\n') continue;
        // Consecutive terminators give no empty lines, because a line needs i > start.
        if (i > start) lines.append(buffer.mid(start, i - start));
        // Example: "ab\r\ncd\r" yields "ab" and "cd", empties the buffer and sets skipLf; a
        // following "\nef\n" then yields only "ef".
        if (c == '\r') {
            if (i + 1 < buffer.size() && buffer.at(i + 1) == '\n')
                ++i;
            else if (i + 1 == buffer.size())
                skipLf = true; // its LF may come with the next packet
        }
        start = i + 1;
    }
    // Whatever follows the last terminator stays in the buffer for the next packet.
    buffer.remove(0, start);
    return lines;
}

QStringList hexLogLines(const QByteArray &packet, const QTime &time) {
    QStringList out;
    const QString stamp = time.toString(QStringLiteral("hh:mm:ss.zzz"));
    // Each slice of kHexSliceChars bytes becomes one log line. It shows the visible bytes, with
    // all others (space included) as '.', padded to the slice width, then the time, " R " and each
    // byte as [XX]; "A\r" shows as "A." and "[41][0D]".
    for (qsizetype at = 0; at < packet.size(); at += kHexSliceChars) {
        const QByteArray slice = packet.mid(at, kHexSliceChars);
        QString shown, hex;
        for (const char ch : slice) {
            const auto c = static_cast<unsigned char>(ch);
            shown.append(c >= 33 && c <= 126 ? QLatin1Char(ch) : QLatin1Char('.'));
            hex += QLatin1Char('[') + hex2(c) + QLatin1Char(']');
        }
        out << shown.leftJustified(kHexSliceChars, QLatin1Char(' ')) + QLatin1Char(' ') + stamp +
                   QStringLiteral(" R  ") + hex;
    }
    return out;
}

QString serialPortPath(const QString &port) {
    const QString p = port.trimmed();
    // Absolute paths and empty text pass through unchanged, while "ttyUSB0" becomes
    // "/dev/ttyUSB0".
    if (p.isEmpty() || p.startsWith(QLatin1Char('/'))) return p;
    return QStringLiteral("/dev/") + p;
}

QStringList serialPortNames() {
    QStringList names;
    // The names come without a directory, which serialPortPath adds back.
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return names;
}

SyncReceiver::~SyncReceiver() {
    // Closes without the log line that disconnect writes.
    if (fd_ >= 0) ::close(fd_);
}

bool SyncReceiver::connectSerial(const QString &port, int baud, bool dtr, bool rts) {
    // Any earlier connection is closed first, so a failed connect leaves fd_ at -1.
    disconnect();
    if (port.trimmed().isEmpty()) {
        log(QStringLiteral("No port selected"));
        return false;
    }
    // Set before opening so that disconnect later logs the right kind of close.
    SocketNotSerial = false;
    const QByteArray path = serialPortPath(port).toLocal8Bit();
    // O_NONBLOCK lets poll's read return at once when nothing has arrived, and O_NOCTTY keeps the
    // device from becoming the controlling terminal.
    int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    QString failure;
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        failure = QStringLiteral("Error doing Connect");
    } else {
        termios tio{};
        const speed_t speed = speedOf(baud);
        // An unsupported baud rate fails here before tcgetattr is tried.
        bool configured = speed != B0 && ::tcgetattr(fd, &tio) == 0;
        if (configured) {
            ::cfmakeraw(&tio);
            // The result is raw 8N1 with the receiver on, modem-status lines ignored through
            // CLOCAL, and no hardware or software flow control.
            tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
            tio.c_cflag |= CS8 | CLOCAL | CREAD;
            tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
            configured = ::cfsetispeed(&tio, speed) == 0 && ::cfsetospeed(&tio, speed) == 0 &&
                         ::tcsetattr(fd, TCSANOW, &tio) == 0;
        }
        // RTS is set before DTR, and the first failing step names the error.
        if (!configured)
            failure = QStringLiteral("Error doing Config");
        else if (!setModemLine(fd, TIOCM_RTS, rts))
            failure = QStringLiteral("Error setting RTS");
        else if (!setModemLine(fd, TIOCM_DTR, dtr))
            failure = QStringLiteral("Error setting DTR");
    }
    if (!failure.isEmpty()) {
        // The descriptor is closed on every failure, and fd_ stays -1.
        if (fd >= 0) ::close(fd);
        log(failure);
        log(QStringLiteral("Port not opened"));
        return false;
    }
    fd_ = fd;
    // Line state from any earlier connection is dropped before data flows.
    reset();
    log(QStringLiteral("Port opened OK"));
    return true;
}

bool SyncReceiver::connectSocket(const QString &host, int port) {
    disconnect();
    SocketNotSerial = true;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    int fd = -1;
    // A port outside 1-65535, or a failed lookup, goes straight to the failure report.
    if (port > 0 && port <= 65535 &&
        ::getaddrinfo(host.trimmed().toUtf8().constData(), QByteArray::number(port).constData(), &hints,
                      &found) == 0) {
        // Addresses are tried in lookup order until one connects.
        for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
            fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
            if (fd < 0) continue;
            bool ok = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0;
            // A non-blocking connect usually reports EINPROGRESS. It counts only if the socket
            // becomes writable within kConnectTimeoutMs and SO_ERROR is 0.
            if (!ok && errno == EINPROGRESS) {
                pollfd pfd{fd, POLLOUT, 0};
                int error = 0;
                socklen_t len = sizeof error;
                ok = ::poll(&pfd, 1, kConnectTimeoutMs) == 1 &&
                     ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
            }
            if (!ok) {
                ::close(fd);
                fd = -1;
            }
        }
        ::freeaddrinfo(found);
    }
    if (fd < 0) {
        log(QStringLiteral("Error doing Connect"));
        log(QStringLiteral("Socket not opened"));
        return false;
    }
    // Disables Nagle batching, and a failure here is ignored. The socket stays non-blocking for
    // poll.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fd_ = fd;
    reset();
    log(QStringLiteral("Socket opened OK"));
    return true;
}

void SyncReceiver::disconnect() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    // Logs only when something was open.
    log(SocketNotSerial ? QStringLiteral("Socket closed") : QStringLiteral("Port closed"));
}

void SyncReceiver::reset() {
    GlobStr.clear();
    skipLf_ = false;
    TimerEventsSinceData = 0;
    // The first sample plotted after a connect is numbered 1.
    beginchart = 1;
}

int SyncReceiver::pollsBeforeFlush() const {
    // Turns the flush time into a count of empty polls, treating an interval of 0 or less as 1 ms.
    return kRecvFlushAfterMs / (pollIntervalMs > 0 ? pollIntervalMs : 1);
}

void SyncReceiver::poll() {
    if (fd_ < 0) return;
    char buf[kRecvPacketBytes];
    // Each call makes one read of at most kRecvPacketBytes, and more data waits for the next call.
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
        TimerEventsSinceData = 0;
        receivePacket(QByteArray(buf, n));
        return;
    }
    // A zero-byte read ends a socket but not a serial device, where it only counts as an idle
    // poll; EAGAIN and EINTR also count as idle.
    const bool closedByPeer = n == 0 && SocketNotSerial;
    if ((n < 0 && errno != EAGAIN && errno != EINTR) || closedByPeer) {
        // The other side went away: what it sent last still counts.
        if (!GlobStr.isEmpty()) takeLine(std::exchange(GlobStr, {}));
        log(QStringLiteral("Connection lost"));
        disconnect();
        return;
    }
    ++TimerEventsSinceData;
    // After pollsBeforeFlush empty polls, a partial line is delivered as a line, so a sender that
    // omits the terminator still gets through.
    if (TimerEventsSinceData >= pollsBeforeFlush() && !GlobStr.isEmpty()) {
        takeLine(std::exchange(GlobStr, {}));
        TimerEventsSinceData = 0;
    }
}

void SyncReceiver::receivePacket(const QByteArray &packet) {
    // The raw packet is logged before any line is cut from it.
    for (const QString &line : hexLogLines(packet, now()))
        log(line);
    GlobStr.append(packet);
    // skipLf_ carries a CR at the end of one packet over to the next.
    for (const QByteArray &line : takeLines(GlobStr, skipLf_))
        takeLine(line);
    // A sender that never ends a line must not make the buffer grow without bound.
    while (GlobStr.size() >= kRecvBufferCap) {
        // An oversized remainder is cut into chunks of exactly kRecvBufferCap bytes, each taken as
        // a line, and a shorter tail stays.
        takeLine(GlobStr.left(kRecvBufferCap));
        GlobStr.remove(0, kRecvBufferCap);
    }
}

void SyncReceiver::takeLine(const QByteArray &raw) {
    const SyncSample s = parseSyncLine(raw, plot.markerIndex);
    // Every line reaches the data and status sinks, whether or not it is plotted.
    if (sinks.data) sinks.data(s.line);
    if (sinks.status)
        sinks.status(QStringLiteral("Values to plot: %1 , %2 , %3 , %4")
                         .arg(beginchart)
                         .arg(s.photo)
                         .arg(s.marker)
                         .arg(plot.windowSize));
    // A sample is dropped unless both values are above kMissingValue and below their maxima, so a
    // missing field is never plotted.
    if (s.photo < kMissingValue + 1 || s.marker < kMissingValue + 1 || s.marker >= plot.markerMax ||
        s.photo >= plot.photoMax)
        return;
    if (sinks.plot) sinks.plot(beginchart, s.photo, s.marker);
    // With windowSize 100 the window sink fires after samples 100, 200 and so on, and 0 disables
    // it. beginchart advances only for plotted samples.
    if (plot.windowSize > 0 && beginchart % plot.windowSize == 0 && sinks.dropWindow)
        sinks.dropWindow(plot.windowSize, beginchart);
    ++beginchart;
}

} // namespace vesk::markers
