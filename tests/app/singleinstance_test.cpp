// The single-instance guard with real copies of the program.
#include "app/singleinstance.h"
#include "support/testhome.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

namespace {

const char *kQuestion = "Another Copy Of VESK is Already Running Do you want to close it?";

// A process that holds a program folder's guard without being a copy of VESK: the
// lock file's own holder, for as long as it sleeps.
class Holder {
  public:
    Holder(const QString &home, const QString &seconds) {
        p.start("flock", {home + "/MY_APPLICATION_IS_RUNNING.lock", "sleep", seconds});
        p.waitForStarted();
    }
    ~Holder() {
        p.kill();
        p.waitForFinished(5000);
    }
    // Waits until the guard is taken.
    bool waitHolding(const QString &home) {
        QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired()) {
            vesk::InstanceGuard probe(home);
            if (probe.tryAcquire() == vesk::InstanceGuard::State::HeldByOther) return true;
            QThread::msleep(20);
        }
        return false;
    }
    QProcess p;
};

class Copy {
  public:
    Copy(const QString &home, const QString &answers) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VESK_DIALOG_ANSWERS", answers);
        env.remove("VESK_HOME");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::SeparateChannels);
        p.start(vesk::test::builtProgram("vesk"), {"--home", home});
    }
    ~Copy() {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
    // Waits until the copy is running its message loop.
    bool waitRunning(int ms = 20000) { return waitFor("VESK running in", ms); }
    bool waitFor(const QString &text, int ms) {
        QDeadlineTimer deadline(ms);
        while (!err.contains(text)) {
            if (deadline.hasExpired() || p.state() == QProcess::NotRunning) {
                drain();
                return err.contains(text);
            }
            p.waitForReadyRead(50);
            drain();
        }
        return true;
    }
    bool asked() {
        drain();
        return err.contains(kQuestion);
    }
    bool alive() { return p.state() == QProcess::Running; }
    void drain() { err += QString::fromUtf8(p.readAllStandardError()); }
    QProcess p;
    QString err;
};

} // namespace

class SingleInstance : public ::testing::Test {
  protected:
    vesk::test::TempHome home;
};

TEST_F(SingleInstance, FirstCopyStartsWithoutTheQuestion) {
    Copy first(home.path(), "");
    ASSERT_TRUE(first.waitRunning()) << first.err.toStdString();
    EXPECT_FALSE(first.asked());
}

TEST_F(SingleInstance, SecondCopyAsksAndCancelLeavesBothRunning) {
    Copy first(home.path(), "");
    ASSERT_TRUE(first.waitRunning());
    Copy second(home.path(), "cancel");
    ASSERT_TRUE(second.waitRunning()) << second.err.toStdString();
    EXPECT_TRUE(second.asked());
    EXPECT_TRUE(first.alive());
    EXPECT_TRUE(second.alive());
}

TEST_F(SingleInstance, OkEndsTheFirstCopyAndTheSurvivorHoldsTheGuard) {
    Copy first(home.path(), "");
    ASSERT_TRUE(first.waitRunning());
    Copy second(home.path(), "ok,ok");
    ASSERT_TRUE(second.waitRunning()) << second.err.toStdString();
    EXPECT_TRUE(second.asked());
    EXPECT_TRUE(second.err.contains("VESK Closed")) << second.err.toStdString();
    EXPECT_TRUE(first.p.waitForFinished(5000));
    EXPECT_EQ(first.p.exitStatus(), QProcess::NormalExit) << "ended politely, not killed";
    EXPECT_TRUE(second.alive());
    // The survivor holds the guard, so a third copy is asked as well.
    Copy third(home.path(), "cancel");
    ASSERT_TRUE(third.waitRunning());
    EXPECT_TRUE(third.asked());
}

// OK to the question while the first copy has already gone (its pid is stale in
// the lock file) and the guard comes free meanwhile: this copy takes the guard.
TEST_F(SingleInstance, OkTakesTheGuardWhenTheFirstCopyHasAlreadyGone) {
    {
        Copy first(home.path(), "");
        ASSERT_TRUE(first.waitRunning());
        first.p.terminate();
        ASSERT_TRUE(first.p.waitForFinished(10000));
    }
    Holder going(home.path(), "1.5");
    ASSERT_TRUE(going.waitHolding(home.path()));
    Copy second(home.path(), "ok,ok");
    ASSERT_TRUE(second.waitRunning()) << second.err.toStdString();
    EXPECT_TRUE(second.asked());
    EXPECT_TRUE(second.err.contains("VESK Closed")) << second.err.toStdString();
    EXPECT_FALSE(second.err.contains("App not closed")) << second.err.toStdString();
    // It holds the guard: the next copy is asked.
    Copy third(home.path(), "cancel");
    ASSERT_TRUE(third.waitRunning());
    EXPECT_TRUE(third.asked());
}

// A holder that cannot be ended: "App not closed", then the question again; Cancel
// then runs this copy beside it, as chosen.
TEST_F(SingleInstance, AHolderThatStaysIsToldAndTheQuestionComesAgain) {
    Holder staying(home.path(), "60");
    ASSERT_TRUE(staying.waitHolding(home.path()));
    Copy second(home.path(), "ok,ok,cancel");
    ASSERT_TRUE(second.waitRunning()) << second.err.toStdString();
    EXPECT_EQ(second.err.count(kQuestion), 2) << second.err.toStdString();
    EXPECT_EQ(second.err.count("App not closed"), 1) << second.err.toStdString();
    EXPECT_FALSE(second.err.contains("VESK Closed"));
    EXPECT_EQ(staying.p.state(), QProcess::Running);
}

TEST_F(SingleInstance, NoStaleGuardAfterExitOrCrash) {
    {
        Copy first(home.path(), "");
        ASSERT_TRUE(first.waitRunning());
        first.p.terminate(); // an orderly end
        ASSERT_TRUE(first.p.waitForFinished(5000));
    }
    {
        Copy next(home.path(), "cancel");
        ASSERT_TRUE(next.waitRunning());
        EXPECT_FALSE(next.asked());
        ::kill(static_cast<pid_t>(next.p.processId()), SIGKILL); // a crash
        ASSERT_TRUE(next.p.waitForFinished(5000));
    }
    Copy afterCrash(home.path(), "cancel");
    ASSERT_TRUE(afterCrash.waitRunning());
    EXPECT_FALSE(afterCrash.asked());
}

TEST_F(SingleInstance, CopiesInOtherFoldersNeverAsk) {
    vesk::test::TempHome other;
    Copy a(home.path(), "cancel");
    Copy b(other.path(), "cancel");
    ASSERT_TRUE(a.waitRunning());
    ASSERT_TRUE(b.waitRunning());
    EXPECT_FALSE(a.asked());
    EXPECT_FALSE(b.asked());
}

TEST(KillTask, EndsOnlyCandidatesWithTheNamedProgram) {
    QProcess sleeper;
    sleeper.start("sleep", {"60"});
    ASSERT_TRUE(sleeper.waitForStarted());
    const qint64 pid = sleeper.processId();
    const QString path = vesk::processProgramPath(pid);
    ASSERT_FALSE(path.isEmpty());

    // Names that do not match leave the process alone.
    EXPECT_EQ(vesk::KillTask("vesk", {pid}, 500), 0);
    EXPECT_EQ(vesk::KillTask("sleep.exe", {pid}, 500), 0);
    EXPECT_EQ(vesk::KillTask(QFileInfo(path).fileName(), {}, 500), 0);
    EXPECT_EQ(sleeper.state(), QProcess::Running);
    // Bare name or full path, letter case ignored.
    const QStringList matching = {QFileInfo(path).fileName().toUpper(), path.toLower()};
    EXPECT_EQ(vesk::KillTask(matching[0], {pid}, 2000), 1);
    EXPECT_TRUE(sleeper.waitForFinished(2000));

    QProcess second;
    second.start("sleep", {"60"});
    ASSERT_TRUE(second.waitForStarted());
    EXPECT_EQ(vesk::KillTask(matching[1], {second.processId()}, 2000), 1);
    EXPECT_TRUE(second.waitForFinished(2000));
}

TEST(KillTask, EscalatesToKillWhenTheProcessIgnoresTerm) {
    QProcess stubborn;
    stubborn.start("sh", {"-c", "trap '' TERM; while :; do sleep 0.05; done"});
    ASSERT_TRUE(stubborn.waitForStarted());
    QThread::msleep(100); // let the shell install its trap
    EXPECT_EQ(vesk::KillTask(QFileInfo(vesk::processProgramPath(stubborn.processId())).fileName(),
                             {stubborn.processId()}, 300),
              1);
    EXPECT_TRUE(stubborn.waitForFinished(2000));
}
