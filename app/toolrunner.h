#pragma once
// Runs a command-line tool without a shell: an argument vector, a time limit,
// standard output and error captured together, and the exit status. Every tool
// is ended with VESK: the kernel kills it when VESK dies (parent-death signal),
// and a termination signal stops the running tool at once.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vesk {

struct ToolResult {
    bool started = false;  // false: the program could not be started (missing, not executable)
    bool timedOut = false; // killed at the time limit
    bool crashed = false;  // ended by a signal
    bool stopped = false;  // stopped (or never started) because VESK is ending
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
    int inheritedDescriptor = -1; // a descriptor the tool inherits under its own number (SecretPipe)
};

// A secret (a password) for a tool, held in a pipe rather than a file: written
// into the pipe at once, read by the tool through path() ("/dev/fd/N"), gone when
// the pipe closes, so nothing remains on disk whatever ends the process. Give
// descriptor() as ToolOptions::inheritedDescriptor; one pipe serves one tool.
class SecretPipe {
  public:
    explicit SecretPipe(const QByteArray &secret);
    ~SecretPipe();
    SecretPipe(const SecretPipe &) = delete;
    SecretPipe &operator=(const SecretPipe &) = delete;
    bool ok() const { return readEnd_ >= 0; }
    int descriptor() const { return readEnd_; }
    QString path() const;

  private:
    int readEnd_ = -1;
};

// Asks every running and later tool to stop: the running one is killed within a
// fraction of a second, later ones are not started. Async-signal-safe, so a
// termination handler may call it.
void stopToolsForExit() noexcept;
bool toolsStopping() noexcept;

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
