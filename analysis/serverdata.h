#pragma once
// Fetching tables and exports from the study server for the "See my files" page,
// through PuTTY's plink and pscp started without a shell: an argument vector, the
// password in a private file (-pwfile), the server's host key pinned (-hostkey),
// -batch so nothing is ever asked, and a time limit on every run.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace vesk::analysis {

// The result of one tool run.
struct ToolRun {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    QByteArray output; // standard output and error together
    QString error;     // why it did not start or finish
    bool succeeded() const { return started && !timedOut && exitCode == 0 && error.isEmpty(); }
    QString text() const { return QString::fromLocal8Bit(output); }
};

// Runs program with arguments (no shell) in workDir, killing it at the time limit.
// The one place this page starts a process, so it can be pointed at the shared runner.
ToolRun runTool(const QString &program, const QStringList &arguments, int timeoutMs, const QString &workDir,
                int inheritedDescriptor = -1);

struct ServerAccount {
    QString server;
    int port = 22;
    QString user;
    QString password;
    QString hostKey; // "SHA256:..." fingerprint the server must show
};

// User names of letters, digits, ".", "_" and "-" (not first); host names and
// addresses of letters, digits, ".", "-" and ":".
bool isSafeUserName(const QString &user);
bool isSafeHostName(const QString &host);
// Port and host key from the settings ("upload/port", "upload/hostkey/<server>",
// then "upload/hostkey"), shared with the upload of exports.
ServerAccount accountFromSettings(const QString &server, const QString &user, const QString &password);
// Empty when the account can be used, else the message to show.
QString checkAccount(const ServerAccount &account);

// What "What to get" offers, by index.
enum class ServerItem { Levels = 0, AllCdats, CdatList, MaxLevels, UpdateCdats, UpdateLevels };

// Where an item's result is shown.
enum class ServerPage { Results, TrainingLevel, FileList, MaxLevels };

struct ServerOutcome {
    bool ok = false;
    QStringList results; // lines for the results list
    ServerPage page = ServerPage::Results;
    QString pageText; // text for that page
};

class ServerData {
  public:
    ServerData(ServerAccount account, QString workDir, int timeoutMs = 600000);

    // Checks the log-in ("exit" through plink).
    ToolRun connectCheck();
    // Copies a path relative to the account's home folder into the work folder.
    ToolRun fetch(const QString &remotePath);
    // Runs one of this page's fixed commands on the server.
    ToolRun runRemote(const QString &command);

    ServerOutcome get(ServerItem item);
    // The levels table's lines (after its first) that contain code, with the page's frame.
    ServerOutcome findParticipant(const QString &code);

  private:
    QStringList commonArguments(const QString &passwordFile) const;
    // Runs `run` with the password file's path and the descriptor the tool inherits.
    ToolRun withPasswordFile(const std::function<ToolRun(const QString &path, int descriptor)> &run);

    ServerAccount account_;
    QString workDir_;
    int timeoutMs_;
};

// The tool programs (settings "upload/plink", "upload/pscp", as for every transfer;
// the older "tools/plink", "tools/pscp" are still read; default: found on the path).
QString plinkProgram();
QString pscpProgram();

} // namespace vesk::analysis
