#pragma once
// Serial marker port through termios. The port number typed on the marker form
// names a device through the setting "markers/serialDeviceTemplate" (default
// "/dev/ttyS%1", %1 = number - 1, so COM1 is /dev/ttyS0); a template without %1
// names one device whatever the number (e.g. "/dev/ttyUSB0").
#include <QByteArray>
#include <QString>

namespace vesk::markers {

constexpr int kInvalidPort = -1;

// Device path for a port number typed as digits; empty when it is not 1 or more digits.
QString serialDevicePath(const QString &number);

// Opens an existing character device for reading and writing, exclusively.
// Returns the descriptor or kInvalidPort.
int openSerialDevice(const QString &path);
// 9600 baud, 8 data bits, no parity, one stop bit, raw bytes; reads wait at most 1000 ms.
bool setupSerialDevice(int fd);
// All bytes in one write call; waits at most 1000 ms for room to write.
bool writeSerialDevice(int fd, const QByteArray &bytes);
// Up to maxBytes, waiting at most timeoutMs in all.
QByteArray readSerialDevice(int fd, int maxBytes, int timeoutMs);
void closeSerialDevice(int &fd);

} // namespace vesk::markers
