/*
 * Serial port helpers for marker output, built on POSIX calls. A port number is turned into a
 * device path through a settings template. The device is then opened non-blocking and exclusive,
 * and set to raw 9600 baud, 8 bits, no parity and no flow control. Writes and reads loop around
 * poll against a single deadline. The expected order is path, open, setup, write or read, then
 * close, which resets the caller's descriptor to kInvalidPort.
 */
#include "markers/comport.h"

#include "app/settings.h"

#include <QRegularExpression>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace vesk::markers {

namespace {
// The whole write shares one 1000 ms budget, not one per chunk.
constexpr int kWriteTimeoutMs = 1000;

int remainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Clamped to 0 because poll treats a negative timeout as waiting forever. With 0 it returns at
    // once instead.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}
} // namespace

QString serialDevicePath(const QString &number) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
    // Only 1 to 6 digits are accepted, so no other text can reach the device path.
    if (!digits.match(number).hasMatch()) return {};
    QString path =
        vesk::settingText(QStringLiteral("markers/serialDeviceTemplate"), QStringLiteral("/dev/ttyS%1"));
    // The number counts from 1: with the default template, "3" gives /dev/ttyS2. Every "%1" in the
    // template is replaced.
    return path.replace(QLatin1String("%1"), QString::number(number.toInt() - 1));
}

int openSerialDevice(const QString &path) {
    if (path.isEmpty()) return kInvalidPort;
    const QByteArray p = path.toLocal8Bit();
    // Non-blocking, so a port without carrier neither blocks the open nor a full write.
    const int fd = ::open(p.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return kInvalidPort;
    struct stat st {};
    // The path must be a character device. TIOCEXCL then makes further opens of the port by others
    // fail. Any failure closes the descriptor before returning.
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || ::ioctl(fd, TIOCEXCL) != 0) {
        ::close(fd);
        return kInvalidPort;
    }
    return fd;
}

bool setupSerialDevice(int fd) {
    if (fd < 0) return false;
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) return false;
    ::cfmakeraw(&tio);
    // 8 data bits, no parity, one stop bit and no RTS/CTS. CLOCAL ignores the modem lines, and
    // CREAD turns the receiver on.
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 10; // reads time out after 1000 ms
    if (::cfsetispeed(&tio, B9600) != 0 || ::cfsetospeed(&tio, B9600) != 0) return false;
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) return false;
    // Stale input goes; output still queued (an earlier marker) is kept.
    return ::tcflush(fd, TCIFLUSH) == 0;
}

bool writeSerialDevice(int fd, const QByteArray &bytes) {
    if (fd < 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    qsizetype done = 0;
    // Partial writes resume from offset done until every byte is out.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        // EINTR retries at once. EAGAIN, or a zero-byte write, waits below for room in the output
        // queue. Any other error fails.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        pollfd pfd{fd, POLLOUT, 0};
        // A timeout or a poll error returns false, and bytes already written stay sent.
        if (::poll(&pfd, 1, remainingMs(deadline)) <= 0) return false;
    }
    return true;
}

// Returns whatever arrived before maxBytes or the deadline, which may be partial or empty. Errors
// and timeouts look the same to the caller.
QByteArray readSerialDevice(int fd, int maxBytes, int timeoutMs) {
    QByteArray out;
    if (fd < 0 || maxBytes <= 0) return out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[256];
    while (out.size() < maxBytes) {
        const ssize_t n =
            ::read(fd, buf, std::min<size_t>(sizeof buf, static_cast<size_t>(maxBytes - out.size())));
        if (n > 0) {
            out.append(buf, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) break;
        // The deadline is checked only when no data is waiting, so a steady stream keeps being
        // read until maxBytes.
        const int left = remainingMs(deadline);
        if (left <= 0) break;
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, left) <= 0) break;
        // poll can also return for POLLHUP or POLLERR. Without POLLIN there is nothing to read, so
        // the loop stops.
        if (!(pfd.revents & POLLIN)) break; // hung up or failed
    }
    return out;
}

// Taking the descriptor by reference means a second close call is a no-op.
void closeSerialDevice(int &fd) {
    if (fd >= 0) ::close(fd);
    fd = kInvalidPort;
}

} // namespace vesk::markers
