#include "app/startup.h"

#include "analysis/analysiscli.h"
#include "app/forms.h"
#include "app/kelpounit.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/singleinstance.h"
#include "app/timestampcounter.h"
#include "curriculum/dryrun.h"
#include "curriculum/signin.h"
#include "data/demostudy.h"
#include "data/study.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace vesk {
namespace {
int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] ssize_t w = ::write(g_signalPipe[1], &c, 1);
}

void printUsage() {
    std::fprintf(stdout,
                 "usage: vesk [--home DIR] [--quit-when-shown] [--create-study DIR] [--create-demo DIR]\n"
                 "       vesk --analyze ...   |   vesk --version   |   vesk --help\n"
                 "  --home DIR          program folder holding the databases and vesk.ini\n"
                 "                      (default: $VESK_HOME, else the program's own folder)\n"
                 "  --quit-when-shown   exit as soon as the sign-in form is on screen\n"
                 "  --create-study DIR  create a new, empty study (both databases, every table,\n"
                 "                      the reserved staff rows) in DIR, using DIR/vesk.ini, and exit\n"
                 "  --create-demo DIR   create the demo study (example definitions, lessons, pictures\n"
                 "                      and the participant \"demo\") in DIR from assets/demo\n"
                 "                      (or $VESK_DEMO_SOURCES), and exit\n");
    std::fputs(analysis::analyzeUsage(), stdout);
    std::fputs(dryrun::usage(), stdout);
}

// "vesk --analyze ...": the data-file analysis without a window or calibration.
int runAnalyzeOption(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    initHomeDir(args);
    const qsizetype at = args.indexOf(QStringLiteral("--analyze"));
    return analysis::runAnalyzeCommand(args.mid(at + 1));
}
} // namespace

void quitOnTerminationSignals() {
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char c;
        [[maybe_unused]] ssize_t r = ::read(g_signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

namespace {
// "--create-study DIR" and "--create-demo DIR": console jobs that need no display.
int createStudyCommand(int argc, char **argv, int at, bool demo) {
    // The demo's pictures are drawn with fonts, which needs a GUI application; it
    // shows no window, so it runs on the offscreen platform when none is named.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const char *option = demo ? "--create-demo" : "--create-study";
    if (at + 1 >= argc) {
        std::fprintf(stderr, "vesk: %s needs a folder\n", option);
        return 2;
    }
    setHomeDir(QString::fromLocal8Bit(argv[at + 1])); // the new study's own settings decide its password
    QString error;
    const bool made = demo ? db::createDemoStudy(homeDir(), db::demoSourceFolder(), &error)
                           : db::createStudy(homeDir(), &error);
    if (!made) {
        std::fprintf(stderr, "vesk: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("created %s in %s\n", demo ? "the demo study" : "an empty study", qPrintable(homeDir()));
    return 0;
}

// "--dry-run ...": simulated participants through a programme, on a copy of the study. The forms
// run in virtual time on the offscreen platform, so nothing shows on the experimenter's screen.
int dryRunCommand(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VESK"));
    QApplication::setQuitOnLastWindowClosed(false);
    QStringList args = QApplication::arguments();
    initHomeDir(args);
    return dryrun::command(args.mid(args.indexOf(QStringLiteral("--dry-run")) + 1));
}
} // namespace

int runVesk(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--analyze") return runAnalyzeOption(argc, argv);
        if (std::strcmp(argv[i], "--create-study") == 0) return createStudyCommand(argc, argv, i, false);
        if (std::strcmp(argv[i], "--create-demo") == 0) return createStudyCommand(argc, argv, i, true);
        if (std::strcmp(argv[i], "--dry-run") == 0) return dryRunCommand(argc, argv);
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            printUsage();
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("vesk %s\n", kProgramVersion);
            return 0;
        }
    }
    QElapsedTimer sinceStart;
    sinceStart.start();
    // 1. Library initialisation, then the cycle-counter calibration.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VESK"));
    QApplication::setQuitOnLastWindowClosed(false);
    QStringList args = QApplication::arguments();
    initHomeDir(args);
    const bool quitWhenShown = args.contains(QStringLiteral("--quit-when-shown"));
    CalibrateTSC();
    InitAudioSys();

    // 2. One running copy per program folder.
    InstanceGuard *Semafor = runSingleInstanceGuard();
    quitOnTerminationSignals();

    // 3. Every form, the sign-in form first: it is the main form.
    createForms();
    Signin->show();
    std::fprintf(stderr, "VESK running in %s\n", qPrintable(homeDir()));
    std::fflush(stderr);
    if (quitWhenShown) {
        QTimer::singleShot(0, &app, [&] {
            std::printf("sign-in form shown after %.1f ms\n", sinceStart.nsecsElapsed() / 1e6);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

    // 4. The message loop until the main form closes.
    const int rc = QApplication::exec();
    delete Semafor;
    return rc;
}

} // namespace vesk
