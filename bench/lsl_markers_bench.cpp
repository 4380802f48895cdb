// Delay of an LSL marker: from a task's marker call (EEG 4) to the marker's arrival at a pylsl
// inlet in another process, on the LSL clock both share; beside it, measured in the same run, a
// serial marker (EEG 1) from the call to the byte being readable at the far end of a
// pseudo-terminal. Median and p99 in microseconds. LSL stays on the loopback.
#include "app/forms.h"
#include "app/settings.h"
#include "data/study.h"
#include "markers/eegform.h"
#include "markers/lslmarkers.h"
#include "markers/taskmarkers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <pty.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
double nowUs() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Stats {
    double median, p99;
};

Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v.at(std::min(v.size() - 1, static_cast<size_t>(q * v.size()))); };
    return {at(0.5), at(0.99)};
}

// Time from the call to the byte being readable on the master side, read by the calling thread
// right after the call returns (a serial marker write returns once the byte is in the pty).
double serialDelay(const vesk::markers::TaskMarkers &markers, int master) {
    const double t0 = nowUs();
    markers.send(1);
    pollfd pfd{master, POLLIN, 0};
    if (::poll(&pfd, 1, 1000) != 1) return -1;
    const double t = nowUs() - t0;
    char buf[16];
    if (::read(master, buf, sizeof buf) <= 0) return -1;
    return t;
}

QString sourceDir() {
    const QByteArray env = qgetenv("VESK_SOURCE_DIR");
    return env.isEmpty() ? QDir(QCoreApplication::applicationDirPath() + "/../..").absolutePath()
                         : QString::fromLocal8Bit(env);
}
} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(10, std::atoi(argv[1])) : 1000;
    QTemporaryDir home;
    vesk::setHomeDir(home.path());
    QFile config(home.filePath("lsl.cfg"));
    if (!config.open(QIODevice::WriteOnly)) return 1;
    config.write(QStringLiteral("[ports]\nIPv6 = disable\n[multicast]\nResolveScope = machine\n"
                                "ListenAddress = 127.0.0.1\n[lab]\nKnownPeers = {127.0.0.1}\n"
                                "SessionID = vesk-markers-bench-%1\n[log]\nlevel = -1\n")
                     .arg(::getpid())
                     .toUtf8());
    config.close();
    qputenv("LSLAPICFG", QFile::encodeName(config.fileName()));

    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    vesk::setSetting(QStringLiteral("markers/serialDeviceTemplate"), QString::fromLocal8Bit(name));
    EEGform = new TEEGform();
    const vesk::markers::TaskMarkers serial(1), lsl(4);
    serial.start();
    lsl.start();
    if (EEGform->ports.ComFile < 0 || !EEGform->ports.lsl.isOpen()) {
        std::fprintf(stderr, "could not open %s or the LSL outlet: %s\n", name,
                     qPrintable(EEGform->ports.lsl.error()));
        return 1;
    }

    const QString lslDir = sourceDir() + "/.lsl";
    QFile pythonPath(lslDir + "/python.path");
    QString python = QStringLiteral("/usr/bin/python3");
    if (pythonPath.open(QIODevice::ReadOnly)) python = QString::fromUtf8(pythonPath.readLine()).trimmed();
    QProcess inlet;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PYLSL_LIB", vesk::markers::lslLibraryPath());
    env.insert("PYTHONPATH", lslDir + "/py");
    inlet.setProcessEnvironment(env);
    inlet.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString sourceId = vesk::markers::lslSourceId(vesk::homeDir(), vesk::db::kMainFile);
    inlet.start(python, {sourceDir() + "/bench/lsl_markers_inlet.py", "--source-id", sourceId, "--count",
                         QString::number(repeats)});
    if (!inlet.waitForReadyRead(60000) || !inlet.readLine().startsWith("READY")) {
        std::fprintf(stderr, "the pylsl inlet did not connect\n");
        return 1;
    }

    std::vector<double> serialDelays;
    for (int i = 0; i < repeats; ++i) { // interleaved, so both see the same machine state
        lsl.send(1);
        const double s = serialDelay(serial, master);
        if (s < 0) {
            std::fprintf(stderr, "a serial byte did not arrive\n");
            return 1;
        }
        serialDelays.push_back(s);
        std::this_thread::sleep_for(std::chrono::milliseconds(2)); // markers come apart in a task
    }
    if (!inlet.waitForFinished(60000) || inlet.exitCode() != 0) {
        std::fprintf(stderr, "the pylsl inlet failed\n");
        return 1;
    }
    std::vector<double> lslDelays;
    for (const QByteArray &line : inlet.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty()) lslDelays.push_back(line.toDouble());
    if (static_cast<int>(lslDelays.size()) != repeats) {
        std::fprintf(stderr, "%zu of %d LSL markers arrived\n", lslDelays.size(), repeats);
        return 1;
    }

    const Stats s = stats(serialDelays), l = stats(lslDelays);
    std::printf("Marker delay (microseconds), %d repeats: from the task's marker call to the marker\n"
                "being readable at a pseudo-terminal (serial) or pulled by a pylsl inlet (LSL)\n\n",
                repeats);
    std::printf("| path | median | p99 |\n|---|---|---|\n");
    std::printf("| serial marker, EEG 1 (baseline) | %.1f | %.1f |\n", s.median, s.p99);
    std::printf("| LSL marker, EEG 4 | %.1f | %.1f |\n", l.median, l.p99);
    std::printf("| ratio LSL / serial | %.2f | %.2f |\n", l.median / s.median, l.p99 / s.p99);
    ::close(master);
    ::close(slave);
    return 0;
}
