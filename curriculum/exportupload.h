#pragma once
// Copying exports to the study server with the command-line SSH tools (pscp,
// plink), started without a shell: -batch, the password in a private temporary
// file (-pwfile), the server's host key pinned from the settings (-hostkey), a
// time limit. An unknown or changed host key refuses the transfer; success is
// the tool's exit status.
#include "app/toolrunner.h"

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

// plink: runs a command on the server (e.g. {"exit"} to test the log-in).
Result runRemote(const Target &target, const QStringList &command);
// pscp: copies a local file into the account's home folder under remoteName
// ("name" or "folder/name", each part a plain name).
Result uploadFile(const Target &target, const QString &localPath, const QString &remoteName);
// pscp: copies remotePath (relative to the account's home folder) to localPath.
Result downloadFile(const Target &target, const QString &remotePath, const QString &localPath);

struct SendReport {
    Result login;           // the log-in test
    Result upload;          // the copy (outcome Failed, unrun, when the log-in test failed)
    QString localPath;      // the export that was made, if any
    bool keptLocal = false; // the export stays on this machine (upload failed)
    QString exportError;
    bool ok() const { return upload.ok(); }
};
// The upload procedure: test the log-in, make the export (makeExport returns its
// path, or empty with *error set), copy it, and delete the local copy only when
// the copy succeeded. A failed upload keeps the file in the program folder so it
// can be sent by hand; the data stay in the database either way.
SendReport autosend(const Target &target, const std::function<QString(QString *error)> &makeExport);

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
