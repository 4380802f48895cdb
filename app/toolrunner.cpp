#include "app/toolrunner.h"

#include "app/settings.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace vesk {
namespace {

std::atomic<bool> g_stopping{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// How often a waiting runner looks at the stop request and reads output.
constexpr int kSliceMs = 100;

ToolResult stoppedResult(const QString &program) {
    ToolResult r;
    r.stopped = true;
    r.error = QStringLiteral("%1 was stopped because VESK is ending").arg(program);
    return r;
}

} // namespace

void stopToolsForExit() noexcept {
    g_stopping.store(true);
}

bool toolsStopping() noexcept {
    return g_stopping.load();
}

SecretPipe::SecretPipe(const QByteArray &secret) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    // Never blocks: a secret larger than the pipe holds is refused, not half written.
    ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
    const ssize_t written = secret.isEmpty() ? 0 : ::write(fds[1], secret.constData(), size_t(secret.size()));
    ::close(fds[1]); // the tool reads the secret, then end of file
    if (written != ssize_t(secret.size())) {
        ::close(fds[0]);
        return;
    }
    readEnd_ = fds[0];
}

SecretPipe::~SecretPipe() {
    if (readEnd_ >= 0) ::close(readEnd_);
}

QString SecretPipe::path() const {
    return QStringLiteral("/dev/fd/%1").arg(readEnd_);
}

ToolResult GetDosOutput(const QString &program, const QStringList &arguments, const ToolOptions &options) {
    if (toolsStopping()) return stoppedResult(program);
    ToolResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(options.workingDirectory.isEmpty() ? homeDir() : options.workingDirectory);
    process.setProcessEnvironment(options.environment);
    const pid_t parent = ::getpid();
    const int inherited = options.inheritedDescriptor;
    // In the child, between fork and exec: die with VESK (even when it is killed
    // outright), and keep the one descriptor it is meant to inherit.
    process.setChildProcessModifier([parent, inherited] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127); // VESK died before the request took hold
        if (inherited >= 0) ::fcntl(inherited, F_SETFD, ::fcntl(inherited, F_GETFD) & ~FD_CLOEXEC);
    });

    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(options.timeoutMs > 0 ? options.timeoutMs : -1)) {
        result.error = QStringLiteral("Could not start %1: %2").arg(program, process.errorString());
        return result;
    }
    result.started = true;
    if (!options.input.isEmpty()) process.write(options.input);
    process.closeWriteChannel();

    const QDeadlineTimer deadline(options.timeoutMs > 0 ? qint64(options.timeoutMs) : qint64(-1));
    const auto end = [&](bool stopped) {
        process.kill();
        process.waitForFinished(5000);
        result.output += process.readAll();
        if (stopped) {
            result.stopped = true;
            result.error = stoppedResult(program).error;
        } else {
            result.timedOut = true;
            result.error = QStringLiteral("%1 did not finish within %2 s and was stopped")
                               .arg(program)
                               .arg(options.timeoutMs / 1000.0, 0, 'f', 1);
        }
        return result;
    };
    bool finished = false;
    while (!finished) {
        // Read as it comes so a chatty tool never blocks on a full pipe.
        const int slice =
            deadline.isForever() ? kSliceMs : int(std::min<qint64>(kSliceMs, deadline.remainingTime()));
        finished = process.waitForFinished(slice);
        result.output += process.readAll();
        if (!finished && (process.state() == QProcess::NotRunning)) finished = true;
        if (!finished && toolsStopping()) return end(true);
        if (!finished && deadline.hasExpired()) return end(false);
    }
    result.output += process.readAll();
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitCode = result.crashed ? -1 : process.exitCode();
    if (result.crashed) result.error = QStringLiteral("%1 ended abnormally").arg(program);
    return result;
}

QString transferProgram(const QString &tool) {
    const QString current = settingText(QStringLiteral("upload/") + tool, QString());
    if (!current.isEmpty()) return current;
    return settingText(QStringLiteral("tools/") + tool, tool);
}

} // namespace vesk
