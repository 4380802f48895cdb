#include "app/startup.h"

#include "analysis/analysiscli.h"
#include "analysis/progresspage.h"
#include "app/dialogs.h"
#include "app/forms.h"
#include "app/kelpounit.h"
#include "app/session.h"
#include "app/settings.h"
#include "app/singleinstance.h"
#include "app/studysecrets.h"
#include "app/timestampcounter.h"
#include "app/toolrunner.h"
#include "curriculum/definitionspecs.h"
#include "curriculum/dryrun.h"
#include "curriculum/signin.h"
#include "data/demostudy.h"
#include "data/study.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vesk {
namespace {
int g_signalPipe[2] = {-1, -1};

void onSignal(int) {
    stopToolsForExit(); // a transfer running in the closing procedure ends now, not at its time limit
    const char c = 1;
    [[maybe_unused]] ssize_t w = ::write(g_signalPipe[1], &c, 1);
}

void printUsage() {
    std::fprintf(stdout,
                 "usage: vesk [--home DIR] [--quit-when-shown] [--create-study DIR] [--create-demo DIR]\n"
                 "       vesk --analyze ...   |   vesk --version   |   vesk --help\n"
                 "  --home DIR          program folder holding the databases and vesk.ini\n"
                 "                      (default: $VESK_HOME, else the program's own folder)\n"
                 "  --quit-when-shown   exit as soon as the sign-in form is on screen and usable\n"
                 "  --create-study DIR  create a new, empty study (both databases, every table,\n"
                 "                      the reserved staff rows) in DIR, and exit\n"
                 "  --create-demo DIR   create the demo study (example definitions, lessons, pictures\n"
                 "                      and the participant \"demo\") in DIR from assets/demo\n"
                 "                      (or $VESK_DEMO_SOURCES), and exit\n"
                 "  --standard-secrets  with --create-study or --create-demo: write the built-in\n"
                 "                      standard secrets (to read files made with them) instead of\n"
                 "                      fresh random ones\n"
                 "Both creations write DIR/vesk.ini (mode 600) with the study's own secrets, unless\n"
                 "DIR already holds one; copy that file to every machine of the study.\n");
    std::fputs(analysis::analyzeUsage(), stdout);
    std::fputs(analysis::progress::progressUsage(), stdout);
    std::fputs(analysis::bidsUsage(), stdout);
    std::fputs(dryrun::usage(), stdout);
}

// A settings file that others can read or write is not used: its secrets would
// be everybody's. Returns false after saying so.
bool settingsArePrivate(bool withWindow) {
    const QString problem = settingsFileProblem(homePath(QStringLiteral("vesk.ini")));
    if (problem.isEmpty()) return true;
    std::fprintf(stderr, "vesk: %s\n", qPrintable(problem));
    if (withWindow) ui::messageBox(nullptr, QMessageBox::Critical, QStringLiteral("VESK"), problem);
    return false;
}

// Told on the console, which is the experimenter's; the experimenter is told again
// on signing in.
void noteStandardSecrets() {
    const QStringList standard = secretsOnStandardValues();
    if (standard.isEmpty()) return;
    std::fprintf(stderr,
                 "vesk: warning: %lld of the study's secrets are the built-in standard values (%s); "
                 "give the study its own with --create-study\n",
                 static_cast<long long>(standard.size()), qPrintable(standard.join(QStringLiteral(", "))));
}

// "vesk --analyze ...": the data-file analysis without a window or calibration.
int runAnalyzeOption(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    initHomeDir(args);
    if (!settingsArePrivate(false)) return 1;
    const qsizetype at = args.indexOf(QStringLiteral("--analyze"));
    return analysis::runAnalyzeCommand(args.mid(at + 1));
}

// "vesk --progress ...": the study progress page; its plots are drawn offscreen.
int runProgressOption(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = QApplication::arguments();
    initHomeDir(args);
    if (!settingsArePrivate(false)) return 1;
    return analysis::progress::runProgressCommand(args.mid(args.indexOf(QStringLiteral("--progress")) + 1));
}

// "vesk --bids ...": the exports as a BIDS dataset named after the study's folder.
int runBidsOption(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    initHomeDir(args);
    if (!settingsArePrivate(false)) return 1;
    const qsizetype at = args.indexOf(QStringLiteral("--bids"));
    return analysis::runBidsCommand(args.mid(at + 1), QDir(homeDir()).dirName());
}
} // namespace

namespace {
// The button a participant's Enter would press: the default, else the first that
// accepts, else the one Escape would press.
QAbstractButton *defaultButtonOf(QMessageBox *box) {
    if (box->defaultButton()) return box->defaultButton();
    for (QAbstractButton *b : box->buttons()) {
        const auto role = box->buttonRole(b);
        if (role == QMessageBox::AcceptRole || role == QMessageBox::YesRole) return b;
    }
    return box->escapeButton() ? box->escapeButton()
                               : (box->buttons().isEmpty() ? nullptr : box->buttons()[0]);
}

// A dialog that is up is answered as Enter would answer it; a file dialog chooses
// nothing.
void answerByDefault(QWidget *modal) {
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        if (QAbstractButton *b = defaultButtonOf(box)) return b->click();
    } else if (qobject_cast<QFileDialog *>(modal)) {
        return static_cast<QDialog *>(modal)->reject();
    } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->isDefault() && b->isVisible()) return b->click();
        return dialog->accept();
    }
    modal->close();
}
} // namespace

void answerDialogsByDefault() {
    // Dialogs still to come are answered at once, without being shown.
    ui::setResponder([](const ui::Request &r) {
        ui::Answer a; // OK, accepted, the default text
        a.text = r.value;
        switch (r.kind) {
        case ui::Kind::OpenFile:
        case ui::Kind::SaveFile:
        case ui::Kind::Directory:
            return ui::Answer::cancel();
        case ui::Kind::Message:
            if (!(r.buttons & QMessageBox::Ok))
                a = r.buttons & QMessageBox::Yes ? ui::Answer::yes() : ui::Answer::cancel();
            return a;
        default:
            return a;
        }
    });
    // Those that are up, innermost first.
    for (QWidget *modal = QApplication::activeModalWidget(); modal;) {
        answerByDefault(modal);
        QWidget *next = QApplication::activeModalWidget();
        if (next == modal) break;
        modal = next;
    }
}

void endOnTerminationSignal() {
    std::fprintf(stderr, "vesk: ending on a termination signal\n");
    std::fflush(stderr);
    answerDialogsByDefault();
    // Once the handler that was waiting on a dialog has finished (the closing
    // procedure among them), close the windows as the participant would and end.
    QTimer::singleShot(0, qApp, [] {
        QCoreApplication::quit();  // closes the windows: a shown hub runs its closing procedure
        QCoreApplication::exit(0); // and ends even where a window refused to close
    });
}

void quitOnTerminationSignals() {
    if (g_signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char c;
        [[maybe_unused]] ssize_t r = ::read(g_signalPipe[0], &c, 1);
        endOnTerminationSignal();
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
    if (at + 1 >= argc || std::string_view(argv[at + 1]).starts_with("--")) {
        std::fprintf(stderr, "vesk: %s needs a folder\n", option);
        return 2;
    }
    bool standard = false;
    for (int i = 1; i < argc; ++i)
        standard = standard || std::string_view(argv[i]) == "--standard-secrets";
    setHomeDir(QString::fromLocal8Bit(argv[at + 1]));
    QString error;
    // The study's own settings first: they decide its database password.
    if (!writeStudySettings(homeDir(), standard, &error)) {
        std::fprintf(stderr, "vesk: %s\n", qPrintable(error));
        return 1;
    }
    setHomeDir(homeDir()); // read the settings just written
    // Each demo definition must pass the rules of the task that runs it.
    const auto checkDefinition = [](const QString &name, const QHash<QString, QString> &columns) {
        return hub::definitionProblem(name, columns);
    };
    const bool made = demo ? db::createDemoStudy(homeDir(), db::demoSourceFolder(), &error, checkDefinition)
                           : db::createStudy(homeDir(), &error);
    if (!made) {
        std::fprintf(stderr, "vesk: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("created %s in %s\n", demo ? "the demo study" : "an empty study", qPrintable(homeDir()));
    std::printf("its settings, with %s, are in %s (mode 600): copy that file to every machine of the "
                "study; the experimenter account is in it (staff/experimenterUser, "
                "staff/experimenterPassword)\n",
                standard ? "the built-in standard secrets" : "its own random secrets",
                qPrintable(homePath(QStringLiteral("vesk.ini"))));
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

// The cycle-counter calibration runs on a thread of its own beside the creation of
// the forms and the opening of the databases; the sign-in form is usable once it
// has finished.
class Calibration {
  public:
    void start() {
        thread_ = std::thread([this] {
            CalibrateTSC();
            done_ = true;
            QMetaObject::invokeMethod(
                qApp, [this] { finish(); }, Qt::QueuedConnection);
        });
    }
    // Runs fn on the user-interface thread once the calibration has finished.
    void whenDone(std::function<void()> fn) {
        if (finished_)
            fn();
        else
            pending_.push_back(std::move(fn));
    }
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    ~Calibration() { join(); }

  private:
    void finish() {
        join();
        finished_ = true;
        for (auto &fn : pending_)
            fn();
        pending_.clear();
    }
    std::thread thread_;
    std::atomic<bool> done_{false};
    bool finished_ = false;
    std::vector<std::function<void()>> pending_;
};

// "--quit-when-shown": reports when the sign-in form is mapped on screen and when
// it is usable, then ends.
class ShownReporter : public QObject {
  public:
    ShownReporter(QWidget *form, const QElapsedTimer &since) : form_(form), since_(since) {}
    void watch() {
        if (QWindow *w = form_->windowHandle()) w->installEventFilter(this);
        if (form_->windowHandle() && form_->windowHandle()->isExposed()) mapped();
    }
    void usable() {
        usableMs_ = since_.nsecsElapsed() / 1e6;
        maybeQuit();
    }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) mapped();
        return QObject::eventFilter(watched, event);
    }

  private:
    void mapped() {
        if (mappedMs_ < 0) mappedMs_ = since_.nsecsElapsed() / 1e6;
        maybeQuit();
    }
    void maybeQuit() {
        if (mappedMs_ < 0 || usableMs_ < 0 || quitting_) return;
        quitting_ = true;
        std::printf("sign-in form shown after %.1f ms\nsign-in form usable after %.1f ms\n", mappedMs_,
                    usableMs_);
        std::fflush(stdout);
        QCoreApplication::quit();
    }
    QPointer<QWidget> form_;
    const QElapsedTimer &since_;
    double mappedMs_ = -1, usableMs_ = -1;
    bool quitting_ = false;
};
} // namespace

int runVesk(int argc, char **argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--analyze") return runAnalyzeOption(argc, argv);
        if (std::string_view(argv[i]) == "--progress") return runProgressOption(argc, argv);
        if (std::string_view(argv[i]) == "--bids") return runBidsOption(argc, argv);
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
    // 1. Library initialisation; the cycle-counter calibration starts on its own
    // thread and runs beside everything up to the sign-in form.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VESK"));
    QApplication::setQuitOnLastWindowClosed(false);
    QStringList args = QApplication::arguments();
    initHomeDir(args);
    const bool quitWhenShown = args.contains(QStringLiteral("--quit-when-shown"));
    Calibration calibration;
    calibration.start();
    InitAudioSys();

    // 2. One running copy per program folder, whose settings are its own.
    std::unique_ptr<InstanceGuard> Semafor(runSingleInstanceGuard());
    if (!Semafor || !settingsArePrivate(true)) return 1;
    noteStandardSecrets();
    quitOnTerminationSignals();

    // 3. Every form, the sign-in form first: it is the main form. It is shown at
    // once and takes input once the calibration is done.
    createForms();
    QWidget *signin = static_cast<QWidget *>(Signin);
    signin->setEnabled(false);
    signin->show();
    std::unique_ptr<ShownReporter> reporter;
    if (quitWhenShown) {
        reporter = std::make_unique<ShownReporter>(signin, sinceStart);
        reporter->watch();
    }
    calibration.whenDone([signin, &reporter] {
        signin->setEnabled(true);
        Signin->UsernameE->setFocus(Qt::OtherFocusReason);
        std::fprintf(stderr, "VESK ready for sign-in\n");
        std::fflush(stderr);
        if (reporter) reporter->usable();
    });
    std::fprintf(stderr, "VESK running in %s\n", qPrintable(homeDir()));
    std::fflush(stderr);

    // 4. The message loop until the main form closes.
    const int rc = QApplication::exec();
    calibration.join();
    return rc;
}

} // namespace vesk
