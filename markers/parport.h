#pragma once
// Parallel-port register access behind one small interface. The back end is chosen
// by the setting "markers/parallelPort":
//   "ppdev" (default)  Linux ppdev; port n is the device "markers/parallelDeviceTemplate"
//                      (default "/dev/parport%1") with %1 = n - 1, so LPT1 is /dev/parport0.
//   "simulated"        ports 1 .. "markers/simulatedParallelPorts" (default 1) exist in
//                      memory and every register write is recorded with its time.
// A port that cannot be opened gives no device; there is no fall-back between the two.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace vesk::markers {

enum class TParPortReg { TPRData, TPRControl, TPRStatus };

class ParallelDevice {
  public:
    virtual ~ParallelDevice() = default;
    virtual bool writeRegister(TParPortReg reg, uint8_t value) = 0;
};

// Opens port number n (1 = LPT1); nullptr when it cannot be opened.
std::unique_ptr<ParallelDevice> OpenParPort(int portNumber);
// Whether port n can be opened, without claiming it (a claim waits for its holder).
bool parallelPortExists(int portNumber);
// One register write; false when there is no port or the write failed.
bool WriteParPort(ParallelDevice *port, TParPortReg reg, uint8_t value);
void CloseParPort(std::unique_ptr<ParallelDevice> &port);

// Device path of port n under the ppdev back end.
QString parallelDevicePath(int portNumber);

struct RegisterWrite {
    int port = 0;
    TParPortReg reg = TParPortReg::TPRData;
    uint8_t value = 0;
    int64_t counter = 0; // clock counter at the write
    double ms = 0;       // the same in milliseconds
};

// Register writes on simulated ports, in order, since the last clear.
const std::vector<RegisterWrite> &simulatedParallelWrites();
void clearSimulatedParallelWrites();

} // namespace vesk::markers
