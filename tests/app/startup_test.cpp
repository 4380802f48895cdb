// Start-up as a participant and an experimenter meet it, with real copies of the
// program: the calibration beside the start-up work, a program folder that cannot
// be used, the sign-in form alone on a real X server, and a termination signal
// during the hub's closing procedure.
#include "app/clock.h"
#include "app/timestampcounter.h"
#include "data/database.h"
#include "data/study.h"
#include "support/testhome.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace vesk;

namespace {

// A clock whose sleeps overrun by 40 %, as on a busy machine; the cycle counter
// runs at 2 GHz.
class OverrunningClock final : public Clock {
  public:
    int64_t counter() override { return now_; }
    int64_t counterFrequency() override { return 1'000'000'000; }
    uint64_t tsc() override { return static_cast<uint64_t>(now_) * 2; }
    uint32_t tickCount() override { return static_cast<uint32_t>(now_ / 1'000'000); }
    void spinTowards(int64_t target) override { now_ = std::max(now_ + 1, target); }
    void sleepMs(int ms) override { now_ += static_cast<int64_t>(ms) * 1'400'000; }

  private:
    int64_t now_ = 5'000'000'000;
};

struct ClockScope {
    explicit ClockScope(Clock *c) : previous(setClock(c)) {}
    ~ClockScope() { setClock(previous); }
    Clock *previous;
};

} // namespace

TEST(Calibration, MeasuresTheCycleRateOverTheTimeThatReallyPassed) {
    OverrunningClock overrunning;
    ClockScope scope(&overrunning);
    CalibrateTSC();
    EXPECT_DOUBLE_EQ(CPUSpeed, 2000.0); // cycles per microsecond, overrun or not
}

// On its own thread beside other work (as at start-up) the calibration finds the
// rate it finds alone.
TEST(Calibration, GivesTheSameResultBesideOtherWork) {
    CalibrateTSC();
    const double alone = CPUSpeed;
    ASSERT_GT(alone, 0);
    std::thread beside([] { CalibrateTSC(); });
    // Start-up work meanwhile: forms made and destroyed, and a spin.
    const QDeadlineTimer busy(450);
    while (!busy.hasExpired()) {
        QWidget w;
        for (int i = 0; i < 20; ++i)
            new QPushButton(QStringLiteral("x"), &w);
    }
    beside.join();
    EXPECT_NEAR(CPUSpeed, alone, alone * 0.02);
}

namespace {

struct ProcessResult {
    int exitCode = -1;
    QString err;
};

QProcessEnvironment offscreen(const QString &answers) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VESK_DIALOG_ANSWERS", answers);
    env.remove("VESK_HOME");
    return env;
}

ProcessResult finish(QProcess &p, int ms = 60000) {
    ProcessResult r;
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished();
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Runs VESK on a program folder that is read-only: a read-only bind mount of its
// own (for root, whom permissions do not stop), else a folder without write rights.
// Returns false when neither can be arranged here.
bool runOnReadOnlyFolder(const QString &dir, ProcessResult &r) {
    QProcess p;
    p.setProcessEnvironment(offscreen("ok"));
    const QString vesk = test::builtProgram("vesk");
    if (::geteuid() == 0) {
        if (QStandardPaths::findExecutable("unshare").isEmpty()) return false;
        p.start("unshare", {"-m", "sh", "-c",
                            "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit 77; "
                            "exec \"$2\" --home \"$1\" --quit-when-shown",
                            "sh", dir, vesk});
    } else {
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner);
        p.start(vesk, {"--home", dir, "--quit-when-shown"});
    }
    r = finish(p);
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return r.exitCode != 77;
}

} // namespace

TEST(ProgramFolder, AReadOnlyFolderIsNamedWithItsReasonNotTakenForAWrongPassword) {
    test::TempHome home;
    const QString dir = home.file("study");
    QString error;
    ASSERT_TRUE(db::createStudy(dir, &error)) << error.toStdString();
    ProcessResult r;
    if (!runOnReadOnlyFolder(dir, r)) GTEST_SKIP() << "no read-only folder can be arranged here";
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("cannot write in its program folder " + dir)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Read-only file system") || r.err.contains("Permission denied"))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("wrong password")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("VESK running in"));
}

TEST(ProgramFolder, AMissingFolderThatCannotBeMadeSaysSo) {
    QProcess p;
    p.setProcessEnvironment(offscreen("ok"));
    p.start(test::builtProgram("vesk"), {"--home", "/proc/vesk-no-such-folder", "--quit-when-shown"});
    const ProcessResult r = finish(p);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("program folder /proc/vesk-no-such-folder does not exist"))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("wrong password"));
}

// "Wrong password" only for a wrong password; a file the database cannot open
// beside it (here its shared-memory file) says what failed and where.
TEST(ProgramFolder, TheDatabaseSaysWrongPasswordOnlyWhenItIs) {
    test::TempHome home;
    QString error;
    ASSERT_TRUE(db::createStudy(home.path(), &error)) << error.toStdString();
    const QString file = home.file(db::kMainFile);
    db::Database wrong;
    wrong.setFileName(file);
    wrong.setPassword("not the password");
    ASSERT_FALSE(wrong.connect());
    EXPECT_TRUE(wrong.lastError().contains("wrong password")) << wrong.lastError().toStdString();

    QFile::remove(file + "-shm");
    ASSERT_TRUE(QDir().mkdir(file + "-shm")); // in its place, something that cannot be opened
    db::Database blocked;
    blocked.setFileName(file);
    blocked.setPassword(db::databasePassword());
    ASSERT_FALSE(blocked.connect());
    EXPECT_FALSE(blocked.lastError().contains("wrong password")) << blocked.lastError().toStdString();
    EXPECT_TRUE(blocked.lastError().contains(home.path())) << blocked.lastError().toStdString();
}

namespace {

// A real X server (Xvfb) of the test's own with a window manager when one is
// installed, as a participant's desktop.
class XServer {
  public:
    XServer() {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
            QStandardPaths::findExecutable("xdotool").isEmpty())
            return;
        for (int n = 140 + (::getpid() % 200); n < 400; ++n) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
                QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            display_ = QStringLiteral(":%1").arg(n);
            server_.start("Xvfb", {display_, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
            server_.waitForStarted();
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
            const QDeadlineTimer deadline(10000);
            while (!deadline.hasExpired() && !QFileInfo::exists(socket) && !server_.waitForFinished(20)) {
            }
            if (QFileInfo::exists(socket) && server_.state() == QProcess::Running) break;
            server_.kill();
            server_.waitForFinished();
            display_.clear();
        }
        if (display_.isEmpty()) return;
        if (!QStandardPaths::findExecutable("openbox").isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("DISPLAY", display_);
            wm_.setProcessEnvironment(env);
            wm_.start("openbox", {});
            wm_.waitForStarted();
            QThread::msleep(300);
        }
    }
    ~XServer() {
        for (QProcess *p : {&wm_, &server_}) {
            p->terminate();
            if (!p->waitForFinished(3000)) p->kill();
            p->waitForFinished();
        }
    }
    bool ok() const { return !display_.isEmpty(); }
    const QString &display() const { return display_; }

    // xdotool on this display; its output.
    QString xdotool(const QStringList &args) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        p.setProcessEnvironment(env);
        p.start("xdotool", args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    // The named windows of process pid that are on screen.
    QStringList shownWindows(qint64 pid) const {
        QStringList shown;
        for (const QString &w :
             xdotool({"search", "--onlyvisible", "--name", "."}).split('\n', Qt::SkipEmptyParts))
            if (xdotool({"getwindowpid", w}).toLongLong() == pid) shown << w;
        return shown;
    }

  private:
    QString display_;
    QProcess server_, wm_;
};

// A copy of VESK on the X server, its stderr collected.
class XCopy {
  public:
    XCopy(const XServer &x, const QString &home, const QString &answers = QString()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", x.display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("VESK_DIALOG_ANSWERS");
        if (!answers.isNull()) env.insert("VESK_DIALOG_ANSWERS", answers);
        env.remove("VESK_HOME");
        p.setProcessEnvironment(env);
        p.start(test::builtProgram("vesk"), {"--home", home});
    }
    ~XCopy() {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    bool waitFor(const QString &text, int ms) {
        const QDeadlineTimer deadline(ms);
        while (!err.contains(text)) {
            if (deadline.hasExpired() || p.state() == QProcess::NotRunning) break;
            p.waitForReadyRead(50);
            err += QString::fromUtf8(p.readAllStandardError());
        }
        err += QString::fromUtf8(p.readAllStandardError());
        return err.contains(text);
    }
    QProcess p;
    QString err;
};

// Waits until pid shows exactly n windows (or the time is up); the windows.
QStringList waitForWindows(const XServer &x, qint64 pid, int n, int ms) {
    const QDeadlineTimer deadline(ms);
    QStringList shown;
    do {
        shown = x.shownWindows(pid);
        if (shown.size() == n) break;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return shown;
}

QString demoSources() {
    return QDir(QStringLiteral(VESK_SOURCE_DIR)).filePath("assets/demo");
}

bool createDemo(const QString &dir, QString *err) {
    QProcess p;
    QProcessEnvironment env = offscreen("");
    env.insert("VESK_DEMO_SOURCES", demoSources());
    p.setProcessEnvironment(env);
    p.start(test::builtProgram("vesk"), {"--create-demo", dir, "--standard-secrets"});
    const ProcessResult r = finish(p, 120000);
    *err = r.err;
    return r.exitCode == 0;
}

} // namespace

// Right after start-up, before anyone signs in, the sign-in form is the only window
// on screen, however long one watches.
TEST(StartupOnX, TheSignInFormIsTheOnlyWindowBeforeSignIn) {
    XServer x;
    if (!x.ok()) GTEST_SKIP() << "no Xvfb and xdotool here";
    test::TempHome home;
    QString err;
    ASSERT_TRUE(createDemo(home.file("demo"), &err)) << err.toStdString();
    for (int start = 0; start < 3; ++start) {
        XCopy copy(x, home.file("demo"));
        ASSERT_TRUE(copy.waitFor("VESK running in", 30000)) << copy.err.toStdString();
        const QStringList shown = waitForWindows(x, copy.p.processId(), 1, 30000);
        ASSERT_EQ(shown.size(), 1) << "start " << start << ": " << shown.join(' ').toStdString();
        ASSERT_TRUE(copy.waitFor("VESK ready for sign-in", 60000)) << copy.err.toStdString();
        QThread::msleep(1500); // what comes up a moment later counts too
        const QStringList later = x.shownWindows(copy.p.processId());
        EXPECT_EQ(later, shown) << "start " << start;
        EXPECT_EQ(x.xdotool({"getwindowname", shown.value(0)}), "Vesk 15.56");
        copy.p.terminate();
        EXPECT_TRUE(copy.p.waitForFinished(30000));
    }
}

// Signs the demo participant in through the keyboard; the hub's window, or "".
QString signInAsDemo(const XServer &x, XCopy &copy, const QString &signinWindow) {
    // The sign-in form takes input once the calibration is done.
    if (!copy.waitFor("VESK ready for sign-in", 60000)) return {};
    // The user-name box has the focus, its hint selected: typing replaces it.
    x.xdotool({"windowactivate", "--sync", signinWindow});
    x.xdotool({"type", "--delay", "30", "demo"});
    x.xdotool({"key", "Tab"});
    x.xdotool({"type", "--delay", "30", "demo"});
    x.xdotool({"key", "Return"});
    const QDeadlineTimer signedIn(30000);
    do {
        const QStringList shown = x.shownWindows(copy.p.processId());
        if (shown.size() == 1 && shown[0] != signinWindow) return shown[0];
        QThread::msleep(100);
    } while (!signedIn.hasExpired());
    return {};
}

// A second copy that takes over from a first one in the hub: once it runs, its
// sign-in form is the only window on the screen.
TEST(StartupOnX, ATakeOverLeavesTheNewSignInFormAlone) {
    XServer x;
    if (!x.ok()) GTEST_SKIP() << "no Xvfb and xdotool here";
    test::TempHome home;
    QString err;
    const QString dir = home.file("demo");
    ASSERT_TRUE(createDemo(dir, &err)) << err.toStdString();
    XCopy first(x, dir);
    ASSERT_TRUE(first.waitFor("VESK running in", 30000)) << first.err.toStdString();
    const QStringList signin = waitForWindows(x, first.p.processId(), 1, 30000);
    ASSERT_EQ(signin.size(), 1);
    ASSERT_FALSE(signInAsDemo(x, first, signin[0]).isEmpty()) << "the first copy is in the hub";
    XCopy second(x, dir, "ok,ok,ok,ok");
    ASSERT_TRUE(second.waitFor("VESK running in", 60000)) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains("VESK Closed")) << second.err.toStdString();
    EXPECT_TRUE(first.p.waitForFinished(30000)) << "the first copy has ended";
    const QStringList shown = waitForWindows(x, second.p.processId(), 1, 30000);
    EXPECT_EQ(shown.size(), 1);
    QThread::msleep(1000);
    QStringList ours = x.shownWindows(second.p.processId()) + x.shownWindows(first.p.processId());
    EXPECT_EQ(ours, shown) << "only the new sign-in form";
}

// A termination signal while the hub's closing procedure waits on its dialog:
// the dialog is answered by its default, the export is written and the program ends.
TEST(StartupOnX, TerminationDuringTheClosingProcedureFinishesItAndEnds) {
    XServer x;
    if (!x.ok()) GTEST_SKIP() << "no Xvfb and xdotool here";
    test::TempHome home;
    QString err;
    const QString dir = home.file("demo");
    ASSERT_TRUE(createDemo(dir, &err)) << err.toStdString();
    XCopy copy(x, dir);
    ASSERT_TRUE(copy.waitFor("VESK running in", 30000)) << copy.err.toStdString();
    const QStringList signin = waitForWindows(x, copy.p.processId(), 1, 30000);
    ASSERT_EQ(signin.size(), 1);
    QThread::msleep(1000); // the sign-in form takes input once the calibration is done
    // The participant signs in: the user-name box has the focus, its hint selected.
    x.xdotool({"windowactivate", "--sync", signin[0]});
    x.xdotool({"type", "--delay", "30", "demo"});
    x.xdotool({"key", "Tab"});
    x.xdotool({"type", "--delay", "30", "demo"});
    x.xdotool({"key", "Return"});
    QStringList hub;
    const QDeadlineTimer signedIn(30000);
    do {
        hub = x.shownWindows(copy.p.processId());
        if (hub.size() == 1 && hub != signin) break;
        QThread::msleep(100);
    } while (!signedIn.hasExpired());
    ASSERT_TRUE(hub.size() == 1 && hub != signin)
        << "the hub alone after signing in: " << hub.join(' ').toStdString();
    // Closing the hub starts the closing procedure; with no server it ends on a dialog.
    x.xdotool({"windowactivate", "--sync", hub[0]});
    x.xdotool({"key", "alt+F4"});
    QStringList dialog;
    const QDeadlineTimer closing(60000);
    do {
        for (const QString &w : x.shownWindows(copy.p.processId()))
            if (x.xdotool({"getwindowname", w}) == "VESK") dialog << w;
        if (!dialog.isEmpty()) break;
        QThread::msleep(100);
    } while (!closing.hasExpired());
    ASSERT_FALSE(dialog.isEmpty()) << "the closing procedure's dialog is up";
    ::kill(static_cast<pid_t>(copy.p.processId()), SIGTERM);
    ASSERT_TRUE(copy.p.waitForFinished(30000)) << "ended without anyone answering the dialog";
    copy.err += QString::fromUtf8(copy.p.readAllStandardError());
    EXPECT_EQ(copy.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(copy.p.exitCode(), 0) << copy.err.toStdString();
    EXPECT_TRUE(copy.err.contains("ending on a termination signal")) << copy.err.toStdString();
    // The export of the closing procedure is there (written before its dialog).
    QStringList exports;
    QDirIterator it(dir, {"*.cdat"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        exports << it.next();
    EXPECT_FALSE(exports.isEmpty()) << copy.err.toStdString();
}
