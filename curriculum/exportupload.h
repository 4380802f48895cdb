#pragma once
// Copying exports to the study server with the command-line SSH tools (pscp over
// sftp, so sftp-only accounts work; plink), started without a shell: -batch, the
// password through an inherited pipe (-pwfile /dev/fd/N), the server's host key
// pinned from the settings (-hostkey), a time limit. An unknown or changed host
// key refuses the transfer; success is the tool's exit status.
#include "app/toolrunner.h"

#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace vesk::upload {

struct Account {
    QString user;
    QString password;
};

// 0 for a programme without a group account, else the group 1..6:
// {170-178}, {3002, 3003, 3040, 3041}, {3006}, {3023}, {3050-3053},
// {3060-3063, 3071, 3074-3076, 3078, 3079}.
int programmeGroup(int programme);
constexpr int kGroupCount = 6;
// The group's account from the settings ("upload/group<N>/user", ".../password"),
// or the definition's account for every other programme.
Account accountFor(int programme, const Account &definitionAccount);

struct Target {
    QString server;
    int port = 22;
    Account account;
    QStringList hostKeys; // "SHA256:..." fingerprints (or other -hostkey forms); any one may match
    int timeoutMs = 120000;
};
// The server with the port, host keys and time limit from the settings:
// "upload/port" (22), "upload/hostkey/<server>" then "upload/hostkey" (none:
// uploads are refused until one is set), "upload/timeoutseconds" (120).
Target targetFor(const QString &server, const Account &account);

enum class Outcome {
    Succeeded,
    InvalidTarget,   // server, user or file name refused before anything ran
    NoHostKey,       // no host key pinned for the server
    ToolMissing,     // pscp/plink could not be started
    HostKeyRejected, // the server's key is not the pinned one
    LoginRejected,   // user name or password not accepted
    Unreachable,     // connection refused, no route, unknown host
    TimedOut,        // stopped at the time limit
    NotStored,       // the server could not write the file (full disk, quota, no right)
    Stopped,         // VESK is ending (termination signal): the file waits for the next time
    Failed,          // any other non-zero exit
};
QString outcomeName(Outcome outcome);

struct Result {
    Outcome outcome = Outcome::Failed;
    ToolResult tool;
    QString message; // for the user; never contains the password
    bool ok() const { return outcome == Outcome::Succeeded; }
};

// Empty when the target may be used, else the reason.
QString checkTarget(const Target &target);

// plink: runs a command on the server (not possible on sftp-only accounts).
Result runRemote(const Target &target, const QStringList &command);
// pscp -sftp: copies a local file into the account's home folder under remoteName
// ("name" or "folder/name", each part a plain name).
Result uploadFile(const Target &target, const QString &localPath, const QString &remoteName);
// pscp -sftp: copies remotePath (relative to the account's home folder) to localPath.
Result downloadFile(const Target &target, const QString &remotePath, const QString &localPath);

// Confirms that the server's copy of localPath (remoteName in the account's home)
// has the local file's size and SHA-256, reading it back over sftp and comparing
// here (no command runs on the server). Succeeded only when both match; Failed
// with the reason when they differ.
Result confirmRemoteCopy(const Target &target, const QString &localPath, const QString &remoteName);
// uploadFile, then confirmRemoteCopy: Succeeded only when the server's copy matches.
Result uploadConfirmed(const Target &target, const QString &localPath, const QString &remoteName);

// Exports wait in the queue folder of the program folder until the server's copy
// is confirmed; then they move to the sent folder, kept there for
// "upload/keepsentdays" days (0, the default: kept).
QString queueDir(); // "exports/queue"
QString sentDir();  // "exports/sent"
struct QueueState {
    int waiting = 0;
    QDateTime oldest; // when the oldest waiting export was made (invalid: none)
};
QueueState queueState();
// The waiting exports, oldest first.
QStringList queuedFiles();
// Moves a freshly written export into the queue; the new path, or empty with *error.
// The server and user it is meant for are recorded beside it ("<name>.account",
// never the password), so it is sent with that account whoever sends the queue.
QString enqueue(const QString &exportPath, QString *error, const Target &madeFor = {});
struct QueuedAccount {
    QString server, user; // empty: not recorded (queued by an older version)
};
QueuedAccount queuedAccount(const QString &queuedPath);
// The target a queued export goes to: its recorded server and user, with the
// password of fallback when the user is fallback's, else of the group account
// with that user name (from the settings); a user whose password is not known
// here gets none, and the server refuses it. Unrecorded: fallback.
Target targetForQueued(const QString &queuedPath, const Target &fallback);
// Removes sent exports older than the retention; returns how many went.
int pruneSent(const QDateTime &now);

struct FileReport {
    QString fileName;
    Result result; // Succeeded: copied and confirmed, now in the sent folder
};
struct QueueReport {
    Result login;            // the connection: the first failure that stopped an account, else success
    QList<FileReport> files; // each file tried, oldest first
    int sent = 0;            // confirmed and moved to the sent folder
    QueueState left;         // what still waits afterwards
    bool ok() const { return left.waiting == 0; }
};
// Sends the whole queue, oldest first, each file once and with its own account
// (targetForQueued): copy, then confirm; the first transfer is the log-in test
// (sftp-only accounts run no command). A failed connection leaves that account's
// other files for the next time.
QueueReport sendQueue(const Target &fallback);

// How a closing hub's attempt ended, for the participant.
enum class SendOutcome {
    Sent,          // every waiting export is on the server
    NotConfigured, // no server, account or host key set: the exports wait here
    Offline,       // no connection, or the server could not be reached
    Refused,       // the server refused the log-in or showed another host key
    Partly,        // some files went, some wait
    NotStored,     // the server could not store the files
    Stopped,       // VESK was ending; the exports wait here
    ExportFailed,  // the export could not be written (the data stay in the database)
};

struct SendReport {
    QString exportPath;  // the export that was made (in the queue), if any
    QString exportError; // why it could not be made
    QueueReport queue;
    SendOutcome outcome = SendOutcome::ExportFailed;
    bool online = true; // the connection test's answer
    bool ok() const { return outcome == SendOutcome::Sent; }
};
// The upload procedure of a closing hub: make the export (makeExport writes it and
// reads it back, returning its path, or empty with *error set), put it in the
// queue (recorded for target's account), and, when the target may be used and
// online says so, send the queue.
SendReport autosend(const Target &target, const std::function<QString(QString *error)> &makeExport,
                    bool online = true);

// Plain words for the participant: no tool output, no server names.
QString participantMessage(const SendReport &report);
// For the experimenter: what waits and since when (empty when nothing waits).
QString waitingSummary(const QueueState &state);
// The details, for the experimenter's log: outcomes, files and the tools' output.
QString experimenterDetails(const SendReport &report);
// Appends the details, with the time, to "exports/upload.log" in the program folder.
void logForExperimenter(const QString &details);
QString uploadLogPath();

// Connection test: a network interface other than the loopback that is up,
// running, and has an address beyond the link-local range.
struct InterfaceState {
    bool up = false;
    bool running = false;
    bool loopback = false;
    QList<QHostAddress> addresses;
};
bool anyInterfaceOnline(const QList<InterfaceState> &interfaces);
bool isOnline();

} // namespace vesk::upload
