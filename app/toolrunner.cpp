#include "app/toolrunner.h"

#include "app/settings.h"

#include <QDeadlineTimer>
#include <QProcess>

namespace vesk {

ToolResult GetDosOutput(const QString &program, const QStringList &arguments, const ToolOptions &options) {
    ToolResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(options.workingDirectory.isEmpty() ? homeDir() : options.workingDirectory);
    process.setProcessEnvironment(options.environment);

    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(options.timeoutMs > 0 ? options.timeoutMs : -1)) {
        result.error = QStringLiteral("Could not start %1: %2").arg(program, process.errorString());
        return result;
    }
    result.started = true;
    if (!options.input.isEmpty()) process.write(options.input);
    process.closeWriteChannel();

    const QDeadlineTimer deadline(options.timeoutMs > 0 ? qint64(options.timeoutMs) : qint64(-1));
    bool finished = false;
    while (!finished) {
        // Read as it comes so a chatty tool never blocks on a full pipe.
        const int slice = deadline.isForever() ? 200 : int(std::min<qint64>(200, deadline.remainingTime()));
        finished = process.waitForFinished(slice);
        result.output += process.readAll();
        if (!finished && (process.state() == QProcess::NotRunning)) finished = true;
        if (!finished && deadline.hasExpired()) {
            process.kill();
            process.waitForFinished(5000);
            result.output += process.readAll();
            result.timedOut = true;
            result.error = QStringLiteral("%1 did not finish within %2 s and was stopped")
                               .arg(program)
                               .arg(options.timeoutMs / 1000.0, 0, 'f', 1);
            return result;
        }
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
