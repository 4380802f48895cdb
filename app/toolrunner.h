#pragma once
// Runs a command-line tool without a shell: an argument vector, a time limit,
// standard output and error captured together, and the exit status.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vesk {

struct ToolResult {
    bool started = false;  // false: the program could not be started (missing, not executable)
    bool timedOut = false; // killed at the time limit
    bool crashed = false;  // ended by a signal
    int exitCode = -1;
    QByteArray output; // everything it printed, standard output and error in order of arrival
    QString error;     // why it did not start or did not finish, for the message shown

    // The tool ran to its end and reported success.
    bool succeeded() const { return started && !timedOut && !crashed && exitCode == 0; }
    QString text() const { return QString::fromUtf8(output); }
};

struct ToolOptions {
    int timeoutMs = 60000;    // <= 0: no limit
    QString workingDirectory; // empty: the program folder
    QByteArray input;         // written to its standard input, which is then closed
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

// Runs program with arguments and waits for it (or for the time limit, after
// which the process is killed). Standard input is closed unless options.input
// gives it something, so a tool that would prompt sees end of input at once.
ToolResult GetDosOutput(const QString &program, const QStringList &arguments,
                        const ToolOptions &options = {});

// The program of a transfer tool ("pscp", "plink"), one setting for every part
// that starts one (the hub's upload, the game exchange, the analysis's server
// page): "upload/<tool>", else the older "tools/<tool>", else the tool's name,
// found on the path.
QString transferProgram(const QString &tool);

} // namespace vesk
