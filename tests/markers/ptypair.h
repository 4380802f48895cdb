#pragma once
// A pseudo-terminal pair standing in for a serial port.
#include <QByteArray>
#include <QString>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

namespace vesk::test {

// A pseudo-terminal pair; markers are written to the slave, the test reads the master.
class Pty {
  public:
    Pty() {
        char name[256] = {};
        if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) path_ = QString::fromLocal8Bit(name);
    }
    ~Pty() {
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
    }
    Pty(const Pty &) = delete;
    Pty &operator=(const Pty &) = delete;
    QString path() const { return path_; }

    // What arrives within the time limit, stopping once `want` bytes are in.
    QByteArray read(int want, int timeoutMs = 1000) const {
        QByteArray out;
        while (out.size() < want) {
            pollfd pfd{master_, POLLIN, 0};
            if (::poll(&pfd, 1, timeoutMs) <= 0) break;
            char buf[64];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, n);
        }
        return out;
    }
    // Anything already waiting (none expected).
    QByteArray pending() const { return read(1, 50); }
    int master() const { return master_; }

  private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

} // namespace vesk::test
