/*
 * Keeps one copy running per program folder through an exclusive, non-blocking flock on a lock
 * file there, into which the holder writes its process id. runSingleInstanceGuard tries the lock;
 * when another copy holds it, it asks that copy over a local socket to show its window, asks the
 * participant whether to close it, and then ends it by pid, SIGTERM first and SIGKILL later. The
 * holder answers later restore requests on a socket whose name comes from the folder.
 */
#include "app/singleinstance.h"

#include "app/dialogs.h"
#include "app/settings.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {

InstanceGuard::InstanceGuard(const QString &programFolder)
    : path_(programFolder + QStringLiteral("/MY_APPLICATION_IS_RUNNING.lock")) {}

InstanceGuard::~InstanceGuard() {
    if (fd_ >= 0) ::close(fd_);
}

InstanceGuard::State InstanceGuard::tryAcquire() {
    // Calling again while held does nothing, and after a failed lock the open descriptor is
    // reused, so retries do not reopen the file.
    if (held()) return State::Held;
    if (fd_ < 0) {
        fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            errno_ = errno;
            return State::Unavailable;
        }
    }
    // EWOULDBLOCK means another descriptor holds the lock; any other failure means the lock cannot
    // be used here.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        errno_ = errno;
        return errno_ == EWOULDBLOCK ? State::HeldByOther : State::Unavailable;
    }
    held_ = true;
    const QByteArray pid = QByteArray::number(static_cast<qint64>(::getpid())) + '\n';
    // Truncating first keeps a shorter pid from leaving digits of a longer earlier one: 987
    // written over 12345 would read 98745.
    if (::ftruncate(fd_, 0) == 0) {
        [[maybe_unused]] ssize_t w = ::pwrite(fd_, pid.constData(), static_cast<size_t>(pid.size()), 0);
    }
    return State::Held;
}

bool InstanceGuard::acquireWithin(int timeoutMs) {
    // Polls every 20 ms; a timeout of 0 makes exactly one attempt.
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        if (tryAcquire() == State::Held) return true;
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
}

qint64 InstanceGuard::holderPid() const {
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    // Takes the first line's digits; an unreadable file or text that is not a number gives 0.
    return f.readLine().trimmed().toLongLong();
}

QString processProgramPath(qint64 pid) {
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

namespace {
bool processGone(qint64 pid) {
    // Signal 0 only checks for the process: ESRCH means there is none, and other failures fall
    // through to /proc.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return true;
    // A process that has exited but not been collected by its parent is gone too.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray s = stat.readAll();
    // The state letter follows the last ')' and one space, because the command name in parentheses
    // may itself hold ')' or spaces; Z and X count as gone.
    const qsizetype close = s.lastIndexOf(')');
    return close >= 0 && s.size() > close + 2 && (s[close + 2] == 'Z' || s[close + 2] == 'X');
}

bool waitGone(qint64 pid, int ms) {
    QDeadlineTimer deadline(ms);
    while (!processGone(pid)) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(10);
    }
    return true;
}

bool nameMatches(const QString &programPath, const QString &exeFileName) {
    // Compared upper-cased, against the target's file name or its whole path, so "vesk" matches
    // "/opt/x/VESK".
    const QString path = programPath.toUpper(), wanted = exeFileName.toUpper();
    return QFileInfo(path).fileName() == wanted || path == wanted;
}

QString restoreServerName(const QString &aFormName) {
    // Hashing the folder gives copies in different folders different socket names; sixteen hex
    // digits keep the name short.
    const QByteArray folder = QFile::encodeName(homeDir());
    return aFormName + QLatin1Char('-') +
           QString::fromLatin1(QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16));
}
} // namespace

int KillTask(const QString &ExeFileName, const QList<qint64> &candidates, int graceMs) {
    int outcome = 0;
    for (qint64 pid : candidates) {
        // Nonpositive ids and this process itself are never signalled.
        if (pid <= 0 || pid == ::getpid()) continue;
        if (!nameMatches(processProgramPath(pid), ExeFileName)) continue;
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        bool gone = waitGone(pid, graceMs);
        if (!gone) {
            ::kill(static_cast<pid_t>(pid), SIGKILL);
            gone = waitGone(pid, 2000);
        }
        // Only the last matching candidate decides the result.
        outcome = gone ? 1 : 0;
    }
    return outcome;
}

void RestoreWindow(const QString &aFormName) {
    QLocalSocket socket;
    socket.connectToServer(restoreServerName(aFormName));
    // With no copy listening within 500 ms, the request is dropped without error.
    if (!socket.waitForConnected(500)) return;
    socket.write("restore\n");
    socket.waitForBytesWritten(500);
    socket.disconnectFromServer();
}

QLocalServer *listenForRestore(const QString &aFormName) {
    auto *server = new QLocalServer(qApp);
    const QString name = restoreServerName(aFormName);
    QLocalServer::removeServer(name); // a socket file left by a crashed holder
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) return server;
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket *s = server->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            // The active window is preferred, else the first visible top-level one; with none
            // shown nothing is raised.
            QWidget *window = QApplication::activeWindow();
            if (!window) {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w->isWindow()) {
                        window = w;
                        break;
                    }
            }
            if (!window) continue;
            if (window->isMinimized()) window->showNormal();
            window->raise();
            window->activateWindow();
        }
    });
    return server;
}

QString unusableFolderMessage(const QString &folder, int error) {
    const QString where = QDir::toNativeSeparators(folder);
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    // A missing path, or one that is not a folder, gets the "does not exist" wording; any other
    // error is reported as not writable.
    if (error == ENOENT || !QFileInfo(folder).isDir())
        return QStringLiteral("VESK cannot start: its program folder %1 does not exist (%2). Create it, or "
                              "start VESK with --home naming the study's folder.")
            .arg(where, reason);
    return QStringLiteral("VESK cannot start: it cannot write in its program folder %1 (%2). The study's "
                          "databases and the guard against a second copy live there: make the folder "
                          "writable for this user, or start VESK with --home naming a folder it can write.")
        .arg(where, reason);
}

namespace {
constexpr int kTakeOverWaitMs = 3000;
} // namespace

InstanceGuard *runSingleInstanceGuard() {
    auto guard = std::make_unique<InstanceGuard>(homeDir());
    for (;;) {
        const InstanceGuard::State state = guard->tryAcquire();
        if (state == InstanceGuard::State::Held) break;
        if (state == InstanceGuard::State::Unavailable) {
            ui::messageBox(nullptr, QMessageBox::Critical, QStringLiteral("VESK"),
                           unusableFolderMessage(homeDir(), guard->lastErrno()));
            return nullptr;
        }
        // The running copy is brought to the front before the question is asked.
        RestoreWindow(QStringLiteral("TMyApplication"));
        const auto buttonSelected =
            ui::messageBox(nullptr, QMessageBox::Critical, QStringLiteral("VESK"),
                           QStringLiteral("Another Copy Of VESK is Already Running Do you want to close it?"),
                           QMessageBox::Ok | QMessageBox::Cancel);
        if (buttonSelected != QMessageBox::Ok) break; // two copies side by side, as chosen
        // The other copy may have gone while the question was up.
        if (guard->tryAcquire() != InstanceGuard::State::Held) {
            const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
            // The pid read from the lock file is the only candidate, and it is left alone unless
            // it runs a program of this file name.
            KillTask(exe, {guard->holderPid()});
            // Whether ended here or gone by itself, the guard comes free.
            guard->acquireWithin(kTakeOverWaitMs);
        }
        if (guard->held()) {
            ui::ShowMessage(QStringLiteral("VESK Closed"));
            break;
        }
        ui::ShowMessage(QStringLiteral("App not closed"));
    }
    // Only the holder answers restore requests; a copy running beside another does not listen.
    if (guard->held()) listenForRestore(QStringLiteral("TMyApplication"));
    return guard.release();
}

} // namespace vesk
