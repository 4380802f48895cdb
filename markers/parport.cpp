/*
 * Provides parallel-port register writes through ParallelDevice, with the back end chosen from
 * settings on each open or probe. The simulated back end accepts every write and appends it, with
 * its clock counter and milliseconds, to one process-wide list that simulatedParallelWrites
 * exposes and clearSimulatedParallelWrites empties. The Linux back end opens the ppdev character
 * device and claims it, then releases and closes it when the device object is destroyed.
 * OpenParPort hands out the device, WriteParPort tolerates a null one, and CloseParPort destroys
 * it.
 */
#include "markers/parport.h"

#include "app/clock.h"
#include "app/settings.h"

#ifdef __linux__
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vesk::markers {

namespace {
std::vector<RegisterWrite> g_simulatedWrites;

bool simulatedBackEnd() {
    // The setting is read on every call and is trimmed and lower-cased, so " Simulated " also
    // selects it; any other value means ppdev.
    return vesk::settingText(QStringLiteral("markers/parallelPort"), QStringLiteral("ppdev"))
               .trimmed()
               .toLower() == QLatin1String("simulated");
}

class SimulatedParallelPort final : public ParallelDevice {
  public:
    explicit SimulatedParallelPort(int port) : port_(port) {}
    bool writeRegister(TParPortReg reg, uint8_t value) override {
        const int64_t now = vesk::clock().counter();
        // Counter ticks become milliseconds: 3,000,000 ticks at 1,000,000 per second give 3000 ms.
        const double ms =
            static_cast<double>(now) * 1000.0 / static_cast<double>(vesk::clock().counterFrequency());
        g_simulatedWrites.push_back({port_, reg, value, now, ms});
        // Every register, status included, is recorded and reported as written.
        return true;
    }

  private:
    int port_;
};

#ifdef __linux__
// A claimed ppdev port. Control writes go through the kernel's parport layer, which
// takes the logical control bits (strobe = 1, init = 4) and handles the inversions.
class PpdevPort final : public ParallelDevice {
  public:
    explicit PpdevPort(int fd) : fd_(fd) {}
    // The claim is released before the descriptor closes. Copying is deleted, so this runs once
    // per descriptor.
    ~PpdevPort() override {
        ::ioctl(fd_, PPRELEASE);
        ::close(fd_);
    }
    PpdevPort(const PpdevPort &) = delete;
    PpdevPort &operator=(const PpdevPort &) = delete;

    bool writeRegister(TParPortReg reg, uint8_t value) override {
        unsigned char v = value;
        switch (reg) {
        case TParPortReg::TPRData:
            return ::ioctl(fd_, PPWDATA, &v) == 0;
        case TParPortReg::TPRControl:
            return ::ioctl(fd_, PPWCONTROL, &v) == 0;
        case TParPortReg::TPRStatus:
            return false; // the status register is read-only
        }
        return false;
    }

  private:
    int fd_;
};
#endif
} // namespace

QString parallelDevicePath(int portNumber) {
    QString path =
        vesk::settingText(QStringLiteral("markers/parallelDeviceTemplate"), QStringLiteral("/dev/parport%1"));
    // Every "%1" is replaced with n - 1, so a template without it gives the same path for every
    // port.
    return path.replace(QLatin1String("%1"), QString::number(portNumber - 1));
}

std::unique_ptr<ParallelDevice> OpenParPort(int portNumber) {
    // Numbers below 1 never name a port; in simulated mode, ports beyond the configured count are
    // refused.
    if (portNumber < 1) return nullptr;
    if (simulatedBackEnd()) {
        const int count = vesk::setting(QStringLiteral("markers/simulatedParallelPorts"), 1).toInt();
        if (portNumber > count) return nullptr;
        return std::make_unique<SimulatedParallelPort>(portNumber);
    }
#ifdef __linux__
    const QByteArray path = parallelDevicePath(portNumber).toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return nullptr;
    struct stat st {};
    // The path must be a character device and the claim must succeed. On any failure the
    // descriptor is closed before returning.
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || ::ioctl(fd, PPCLAIM) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PpdevPort>(fd);
#else
    return nullptr;
#endif
}

bool parallelPortExists(int portNumber) {
    if (portNumber < 1) return false;
    // Applies the same checks as OpenParPort except that the port is never claimed and the
    // descriptor is always closed again.
    if (simulatedBackEnd())
        return portNumber <= vesk::setting(QStringLiteral("markers/simulatedParallelPorts"), 1).toInt();
#ifdef __linux__
    const QByteArray path = parallelDevicePath(portNumber).toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode);
    ::close(fd);
    return ok;
#else
    return false;
#endif
}

bool WriteParPort(ParallelDevice *port, TParPortReg reg, uint8_t value) {
    // A null port gives false without a write.
    return port && port->writeRegister(reg, value);
}

void CloseParPort(std::unique_ptr<ParallelDevice> &port) {
    // Resetting destroys the device, which for ppdev releases the claim and closes the descriptor.
    port.reset();
}

// The same list keeps growing until it is cleared, so a caller holding this reference sees later
// writes.
const std::vector<RegisterWrite> &simulatedParallelWrites() {
    return g_simulatedWrites;
}
void clearSimulatedParallelWrites() {
    g_simulatedWrites.clear();
}

} // namespace vesk::markers
