// Time from starting vesk to its sign-in form mapped on screen, on a real X server
// (Xvfb, with a window manager when one is installed) and the demo study, against
// the smallest Qt program that maps a window, both started the same way in the
// same run. Each program reports the moment its window is exposed; the time is
// taken here, from the start of the process to that report.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {
// A field left at -1 means that report never came.
struct Times {
    double shown = -1, usable = -1;
};

// Starts program and waits for its report that the window is on screen.
Times runOnce(const QProcessEnvironment &env, const QString &program, const QStringList &args) {
    // The timer starts just before QProcess::start, so process creation, library loading and
    // window mapping are all counted.
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    QByteArray out;
    Times times;
    // A single overall limit of 60 s, polling output every 5 ms until the program exits.
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(5);
        out += p.readAllStandardOutput();
        // Only the first "shown" sets the time, taken when this side reads it, not when the child
        // printed it.
        if (times.shown < 0 && out.contains("shown")) times.shown = t.nsecsElapsed() / 1e6;
        if (out.contains("usable after")) {
            // 13 is the length of "usable after ". The number is the first space-separated word
            // after it, so "usable after 512.3 ms" gives 512.3, a time vesk measures itself.
            const qsizetype at = out.indexOf("usable after ") + 13;
            times.usable = out.mid(at).split(' ').value(0).toDouble();
            break;
        }
        // Without --quit-when-shown, as for the baseline, reading stops at the first "shown". vesk
        // runs keep reading until their "usable after" line or exit.
        if (times.shown >= 0 && !args.contains(QStringLiteral("--quit-when-shown"))) break;
    }
    if (!p.waitForFinished(30000)) p.kill();
    return times;
}

// For an even count this takes the upper middle: for 4 values, v[2]. A run that never reported
// adds -1, which sorts first.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

class XServer {
  public:
    bool start() {
        // Display numbers 500 + pid % 100 up to 699 are tried, skipping any whose socket already
        // exists. The pid offset spreads runs that start together.
        for (int n = 500 + (::getpid() % 100); n < 700; ++n) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) continue;
            display = QStringLiteral(":%1").arg(n);
            server.start("Xvfb", {display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
            server.waitForStarted();
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            const QDeadlineTimer deadline(10000);
            // Waits up to 10 s for the socket. waitForFinished(20) returning true means Xvfb
            // exited, which ends the wait early.
            while (!deadline.hasExpired() && !QFileInfo::exists(socket) && !server.waitForFinished(20)) {
            }
            if (QFileInfo::exists(socket) && server.state() == QProcess::Running) break;
            server.kill();
            server.waitForFinished();
        }
        if (server.state() != QProcess::Running) return false;
        if (!QStandardPaths::findExecutable("openbox").isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("DISPLAY", display);
            wm.setProcessEnvironment(env);
            wm.start("openbox", {});
            wm.waitForStarted();
            // Half a second lets openbox take the display before the first measured window
            // appears.
            QThread::msleep(500);
        }
        return true;
    }
    ~XServer() {
        for (QProcess *p : {&wm, &server}) {
            p->terminate();
            if (!p->waitForFinished(3000)) p->kill();
        }
    }
    QString display;
    QProcess server, wm;
};
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Defaults to 7 rounds. A zero or unparsable argument still gives 1.
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QString bin = QStringLiteral(VESK_BINARY_DIR);
    XServer x;
    if (!x.start()) {
        std::fprintf(stderr, "startup_bench: needs Xvfb\n");
        return 1;
    }
    QTemporaryDir home;
    const QString demo = QDir(home.path()).filePath("demo");
    {
        QProcess create;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The demo is built with the offscreen platform, so it needs no display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        create.setProcessEnvironment(env);
        create.start(QDir(bin).filePath("vesk"), {"--create-demo", demo});
        if (!create.waitForFinished(120000) || create.exitCode() != 0) {
            std::fprintf(stderr, "startup_bench: the demo study could not be made: %s\n",
                         create.readAllStandardError().constData());
            return 1;
        }
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", x.display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("VESK_DIALOG_ANSWERS");
    std::vector<double> vesk, usable, base;
    for (int i = 0; i < repeats; ++i) {
        // Each round runs the baseline and then vesk, so both see the machine in the same stretch
        // of time.
        base.push_back(runOnce(env, QDir(bin).filePath("bench/qt_window_baseline"), {}).shown);
        const Times t = runOnce(env, QDir(bin).filePath("vesk"), {"--home", demo, "--quit-when-shown"});
        vesk.push_back(t.shown);
        usable.push_back(t.usable);
    }
    const double v = median(vesk), u = median(usable), b = median(base);
    std::printf("Xvfb 1920x1080%s, the demo study\n\n",
                x.wm.state() == QProcess::Running ? " with openbox" : "");
    std::printf("| program | median ms to the window mapped (of %d) |\n|---|---|\n", repeats);
    std::printf("| qt_window_baseline | %.1f |\n| vesk to the sign-in form | %.1f |\n", b, v);
    std::printf(
        "\nsign-in form usable (calibration done, as measured by vesk from its start): median %.1f ms\n", u);
    std::printf("ratio vesk / baseline: %.2f (the calibration alone takes about 510 ms and runs beside the "
                "start-up work)\n",
                b > 0 ? v / b : 0);
    return 0;
}
