// Latency of a serial marker: from a task's marker call to the byte being readable at
// the far end of a pseudo-terminal, against a bare write() on the same pair in the
// same run. Median and p99 in microseconds.
#include "app/forms.h"
#include "app/settings.h"
#include "markers/eegform.h"
#include "markers/taskmarkers.h"

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
double nowUs() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A thread blocked on the master side stamps the moment each byte becomes readable,
// so the time the caller spends after its write (logging) is not counted as latency.
class Reader {
  public:
    explicit Reader(int master) : master_(master), thread_([this] { run(); }) {}
    ~Reader() {
        stop_ = true;
        thread_.join();
    }
    // Time from send() starting to the byte being readable (-1 if none came within 1 s),
    // and the time send() held its caller.
    std::pair<double, double> oneByte(const std::function<void()> &send) {
        const int before = count_.load();
        const double t0 = nowUs();
        send();
        const double returned = nowUs() - t0;
        while (count_.load() == before)
            if (nowUs() - t0 > 1e6) return {-1, returned};
        return {stamp_.load() - t0, returned};
    }

  private:
    void run() {
        while (!stop_) {
            pollfd pfd{master_, POLLIN, 0};
            if (::poll(&pfd, 1, 50) != 1) continue;
            const double t = nowUs();
            char buf[16];
            if (::read(master_, buf, sizeof buf) <= 0) continue;
            stamp_ = t;
            ++count_;
        }
    }
    int master_;
    std::atomic<bool> stop_{false};
    std::atomic<int> count_{0};
    std::atomic<double> stamp_{0};
    std::thread thread_;
};

struct Stats {
    double median, p99;
};

Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v.at(std::min(v.size() - 1, static_cast<size_t>(q * v.size()))); };
    return {at(0.5), at(0.99)};
}
} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int repeats = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    QTemporaryDir home;
    vesk::setHomeDir(home.path());

    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    vesk::setSetting(QStringLiteral("markers/serialDeviceTemplate"), QString::fromLocal8Bit(name));
    EEGform = new TEEGform();
    const vesk::markers::TaskMarkers markers(1);
    markers.start(); // opens the port and makes the line raw
    if (EEGform->ports.ComFile < 0) {
        std::fprintf(stderr, "could not open %s\n", name);
        return 1;
    }

    Reader reader(master);
    std::vector<double> task, bare, taskCall, bareCall;
    for (int i = 0; i < repeats; ++i) { // interleaved, so both see the same machine state
        const auto a = reader.oneByte([&] { markers.send(1); });
        const auto b = reader.oneByte([&] {
            if (::write(slave, "1", 1) != 1) std::perror("write");
        });
        if (a.first < 0 || b.first < 0) {
            std::fprintf(stderr, "a byte did not arrive\n");
            return 1;
        }
        task.push_back(a.first);
        bare.push_back(b.first);
        taskCall.push_back(a.second);
        bareCall.push_back(b.second);
    }
    const Stats t = stats(task), w = stats(bare), tc = stats(taskCall), wc = stats(bareCall);
    std::printf(
        "Serial marker on a pseudo-terminal (microseconds), %d repeats: time from the call to the byte\n"
        "being readable at the other end, and time the call holds its caller\n\n",
        repeats);
    std::printf("| path | readable median | p99 | call median | p99 |\n|---|---|---|---|---|\n");
    std::printf("| bare write() (baseline) | %.1f | %.1f | %.1f | %.1f |\n", w.median, w.p99, wc.median,
                wc.p99);
    std::printf("| task marker call | %.1f | %.1f | %.1f | %.1f |\n", t.median, t.p99, tc.median, tc.p99);
    std::printf("| ratio task / baseline | %.2f | %.2f | %.2f | %.2f |\n", t.median / w.median, t.p99 / w.p99,
                tc.median / wc.median, tc.p99 / wc.p99);
    return 0;
}
