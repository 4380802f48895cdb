/*
 * Sends study exports to a server over SSH with the pscp and plink tools and keeps each export in
 * a queue folder until the server's copy is shown to be equal. An export is moved into the queue
 * with a small record of the account it was made for. sendQueue takes queued files oldest first,
 * picks each one's account, uploads it, reads it back, compares size and SHA-256, and only then
 * moves it to the sent folder. autosend joins export, queueing and sending and reduces the result
 * to one outcome, from which the participant's message and the experimenter's details are made.
 */
#include "curriculum/exportupload.h"
#include "curriculum/programmes.h"

#include <algorithm>

#include "app/settings.h"
#include "curriculum/cdatexport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

namespace vesk::upload {
namespace {

// Names and arguments of the SSH tools; never a leading "-", never a path part.
bool isSafeHostOrUser(const QString &text) {
    // Beyond cdat::isSafeNamePart, a colon or at sign is refused: the server is joined into
    // "server:path" for pscp, and accounts are keyed as "user@server", so either sign inside a
    // name would move where the tool or the key splits.
    return cdat::isSafeNamePart(text) && !text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char('@'));
}

// Unlike an upload name, a path to read may hold slashes. It is refused when empty, when it would
// read as an option, when it holds "..", or when it holds a control character or a backslash.
bool isSafeRemotePath(const QString &path) {
    if (path.isEmpty() || path.startsWith(QLatin1Char('-')) || path.contains(QLatin1String("..")))
        return false;
    for (const QChar ch : path) {
        if (ch.category() == QChar::Other_Control || ch == QLatin1Char('\\')) return false;
    }
    return true;
}

// Builds the Result for a request turned down before any tool ran; its tool part keeps its default
// values.
Result refused(Outcome outcome, const QString &message) {
    Result r;
    r.outcome = outcome;
    r.message = message;
    return r;
}

// The checks run in order. A stop, a tool that never started and a timeout are known from the run
// itself, before the exit status is looked at. Only a failed run is matched against the tool's
// text, without regard to case, and host key messages come first so that a key mismatch is never
// reported as a bad log-in. Text that matches nothing gives Failed.
Outcome classify(const ToolResult &tool) {
    if (tool.stopped) return Outcome::Stopped;
    if (!tool.started) return Outcome::ToolMissing;
    if (tool.timedOut) return Outcome::TimedOut;
    if (tool.succeeded()) return Outcome::Succeeded;
    const QString out = tool.text();
    const auto has = [&out](const char *s) { return out.contains(QLatin1String(s), Qt::CaseInsensitive); };
    if (has("host key not in manually configured list") || has("cannot confirm a host key") ||
        has("POTENTIAL SECURITY BREACH") || has("host key does not match"))
        return Outcome::HostKeyRejected;
    if (has("password was not accepted") || has("Access denied") ||
        has("No supported authentication methods") || has("authentication failed"))
        return Outcome::LoginRejected;
    if (has("Connection refused") || has("Network error") || has("Host does not exist") ||
        has("No route to host") || has("Network is unreachable") || has("Connection timed out"))
        return Outcome::Unreachable;
    // The sftp server says "failure" for a full disk or quota (it has no own code for them).
    if (has("error while writing") || has("No space left") || has("Disk quota exceeded"))
        return Outcome::NotStored;
    return Outcome::Failed;
}

// Text for the person reading the report. The timeout is shown in whole seconds, so 120000 ms
// reads 120. Any outcome without its own case, Failed included, shows the tool's exit status and
// its trimmed output.
QString describe(Outcome outcome, const Target &target, const ToolResult &tool, const QString &program) {
    const QString &server = target.server;
    switch (outcome) {
    case Outcome::Succeeded:
        return QStringLiteral("Done.");
    case Outcome::ToolMissing:
        return QStringLiteral("The copy tool %1 could not be started: %2").arg(program, tool.error);
    case Outcome::TimedOut:
        return QStringLiteral("The server %1 did not answer within %2 seconds.")
            .arg(server)
            .arg(target.timeoutMs / 1000);
    case Outcome::HostKeyRejected:
        return QStringLiteral("The server %1 did not show its expected host key; nothing was sent.")
            .arg(server);
    case Outcome::LoginRejected:
        return QStringLiteral("The server %1 did not accept the user name or password.").arg(server);
    case Outcome::Unreachable:
        return QStringLiteral("The server %1 could not be reached.").arg(server);
    case Outcome::NotStored:
        return QStringLiteral("The server %1 could not store the file: its disk may be full, or the account "
                              "may not write there.")
            .arg(server);
    case Outcome::Stopped:
        return QStringLiteral("The transfer was stopped because VESK is ending; nothing was lost.");
    default:
        return QStringLiteral("%1 failed (exit status %2): %3")
            .arg(program)
            .arg(tool.exitCode)
            .arg(tool.text().trimmed());
    }
}

// Runs pscp or plink with the common options and the arguments that follow them.
Result runTool(const Target &target, const QString &tool, const QStringList &toolArguments) {
    // A target that fails checkTarget never starts a tool. The refusal is NoHostKey when the key
    // list is empty and the server name is usable, otherwise InvalidTarget.
    if (const QString why = checkTarget(target); !why.isEmpty())
        return refused(target.hostKeys.isEmpty() && isSafeHostOrUser(target.server) ? Outcome::NoHostKey
                                                                                    : Outcome::InvalidTarget,
                       why);
    // The password reaches the tool through a pipe it inherits, never a file.
    SecretPipe pw(target.account.password.toUtf8());
    // pw must outlive the tool run, because its path and descriptor are handed to the tool below.
    if (!pw.ok())
        return refused(Outcome::Failed, QStringLiteral("The password could not be handed to the tool."));

    const QString program = transferProgram(tool);
    // The arguments come out as, for example, "pscp -sftp -batch -noagent -P 22 -l USER -pwfile
    // PATH -hostkey KEY local server:name": common options first, one -hostkey per configured key,
    // the caller's arguments last. -batch keeps the tool from waiting on a prompt.
    QStringList args;
    if (tool == QLatin1String("plink")) args << QStringLiteral("-ssh");
    // sftp, never the scp protocol: sftp-only accounts (ForceCommand internal-sftp) run no scp.
    if (tool == QLatin1String("pscp")) args << QStringLiteral("-sftp");
    args << QStringLiteral("-batch") << QStringLiteral("-noagent") << QStringLiteral("-P")
         << QString::number(target.port) << QStringLiteral("-l") << target.account.user
         << QStringLiteral("-pwfile") << pw.path();
    for (const QString &key : target.hostKeys)
        args << QStringLiteral("-hostkey") << key;
    args << toolArguments;

    // The timeout comes from the target; the pipe's descriptor is passed on so the tool can read
    // the password from it.
    ToolOptions options;
    options.timeoutMs = target.timeoutMs;
    options.inheritedDescriptor = pw.descriptor();
    Result result;
    result.tool = GetDosOutput(program, args, options);
    result.outcome = classify(result.tool);
    result.message = describe(result.outcome, target, result.tool, program);
    return result;
}

} // namespace

// Returns the 1-based group of the first kUploadGroups range that holds the programme, or 0 when
// none does; a range with group 0 gives 1.
int programmeGroup(int programme) {
    for (const programmes::GroupRange &r : programmes::kUploadGroups)
        if (programme >= r.from && programme <= r.to) return r.group + 1;
    return 0;
}

// Programmes outside every upload group keep the account from their definition. Grouped ones read
// user and password under upload/groupN/, with veskgroupN and veskgroupN-upload passed as
// defaults; for group 2 the keys are upload/group2/user and upload/group2/password.
Account accountFor(int programme, const Account &definitionAccount) {
    const int group = programmeGroup(programme);
    if (group == 0) return definitionAccount;
    const QString prefix = QStringLiteral("upload/group%1/").arg(group);
    const QString name = QStringLiteral("veskgroup%1").arg(group);
    return {settingText(prefix + QStringLiteral("user"), name),
            settingText(prefix + QStringLiteral("password"), name + QStringLiteral("-upload"))};
}

// A host key set for this server by name wins over the general upload/hostkey setting. The text is
// split on any run of spaces, commas or semicolons, so "k1, k2;k3" gives three keys. The port
// defaults to 22, and the timeout setting is in seconds, 120 by default, stored as 120000 ms.
Target targetFor(const QString &server, const Account &account) {
    Target t;
    t.server = server.trimmed();
    t.account = account;
    t.port = setting(QStringLiteral("upload/port"), 22).toInt();
    QString keys = settingText(QStringLiteral("upload/hostkey/") + t.server, QString());
    if (keys.isEmpty()) keys = settingText(QStringLiteral("upload/hostkey"), QString());
    t.hostKeys = keys.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
    t.timeoutMs = setting(QStringLiteral("upload/timeoutseconds"), 120).toInt() * 1000;
    return t;
}

// Short names for the experimenter's details; a value outside the listed cases gives an empty
// string.
QString outcomeName(Outcome outcome) {
    switch (outcome) {
    case Outcome::Succeeded:
        return QStringLiteral("succeeded");
    case Outcome::InvalidTarget:
        return QStringLiteral("invalid target");
    case Outcome::NoHostKey:
        return QStringLiteral("no host key");
    case Outcome::ToolMissing:
        return QStringLiteral("tool missing");
    case Outcome::HostKeyRejected:
        return QStringLiteral("host key rejected");
    case Outcome::LoginRejected:
        return QStringLiteral("log-in rejected");
    case Outcome::Unreachable:
        return QStringLiteral("unreachable");
    case Outcome::TimedOut:
        return QStringLiteral("timed out");
    case Outcome::NotStored:
        return QStringLiteral("not stored");
    case Outcome::Stopped:
        return QStringLiteral("stopped");
    case Outcome::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

// The checks run in this order, so a bad server, user or port is reported before a missing host
// key. A key that starts with "-" would be read as an option, and a line break would split the
// setting, so both are refused. An empty result means the target may be used.
QString checkTarget(const Target &target) {
    if (!isSafeHostOrUser(target.server))
        return QStringLiteral("The server name \"%1\" cannot be used.").arg(target.server);
    if (!isSafeHostOrUser(target.account.user))
        return QStringLiteral("The user name \"%1\" cannot be used.").arg(target.account.user);
    if (target.port <= 0 || target.port > 65535)
        return QStringLiteral("The port %1 cannot be used.").arg(target.port);
    for (const QString &key : target.hostKeys) {
        if (key.startsWith(QLatin1Char('-')) || key.contains(QLatin1Char('\n')))
            return QStringLiteral("The host key setting \"%1\" cannot be used.").arg(key);
    }
    if (target.hostKeys.isEmpty())
        return QStringLiteral(
                   "No host key is set for the server %1 (setting upload/hostkey); nothing was sent.")
            .arg(target.server);
    return {};
}

// The server comes first and the remote command's words follow it.
Result runRemote(const Target &target, const QStringList &command) {
    return runTool(target, QStringLiteral("plink"), QStringList{target.server} + command);
}

Result uploadFile(const Target &target, const QString &localPath, const QString &remoteName) {
    // remoteName may name a sub-folder of the home: each part must be a plain name.
    const QStringList parts = remoteName.split(QLatin1Char('/'));
    // Each part is also refused when it holds a colon, since the tool joins server and name with
    // one.
    const bool safe = std::all_of(parts.begin(), parts.end(), [](const QString &part) {
        return cdat::isSafeNamePart(part) && !part.contains(QLatin1Char(':'));
    });
    if (!safe)
        return refused(Outcome::InvalidTarget,
                       QStringLiteral("The file name \"%1\" cannot be used.").arg(remoteName));
    // An absolute local path starts with "/", so the tool never reads it as host:path.
    return runTool(target, QStringLiteral("pscp"),
                   {QFileInfo(localPath).absoluteFilePath(), target.server + QLatin1Char(':') + remoteName});
}

// Uses the upload's arguments in reverse order: the server path first, the local destination
// second.
Result downloadFile(const Target &target, const QString &remotePath, const QString &localPath) {
    if (!isSafeRemotePath(remotePath))
        return refused(Outcome::InvalidTarget,
                       QStringLiteral("The remote path \"%1\" cannot be used.").arg(remotePath));
    return runTool(target, QStringLiteral("pscp"),
                   {target.server + QLatin1Char(':') + remotePath, QFileInfo(localPath).absoluteFilePath()});
}

namespace {

struct Digest {
    // -1 marks a file that could not be opened or read through.
    qint64 size = -1;
    QByteArray sha256; // lower-case hexadecimal
};

Digest digestOf(const QString &path) {
    Digest d;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return d;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return d;
    // The size is taken only after the whole file has been hashed.
    d.size = f.size();
    d.sha256 = hash.result().toHex();
    return d;
}

// Outcomes after which the next file to the same account would fail the same way.
bool connectionProblem(Outcome o) {
    // Failed is not among these, so a copy that differs, or a tool error on one file, does not
    // hold back that account's other files.
    return o == Outcome::Unreachable || o == Outcome::TimedOut || o == Outcome::HostKeyRejected ||
           o == Outcome::LoginRejected || o == Outcome::ToolMissing || o == Outcome::NoHostKey ||
           o == Outcome::InvalidTarget || o == Outcome::NotStored || o == Outcome::Stopped;
}

// Keeps the download's tool output and counts the file as sent only when both size and hash match.
// A read-back that could not be read has size -1 and so never matches.
Result compared(const Result &from, const Digest &local, const Digest &remote, const QString &name) {
    Result r = from;
    if (local.size == remote.size && local.sha256 == remote.sha256) {
        r.outcome = Outcome::Succeeded;
        r.message = QStringLiteral("The server's copy of %1 matches (%2 bytes).").arg(name).arg(local.size);
    } else {
        r.outcome = Outcome::Failed;
        r.message = QStringLiteral("The server's copy of %1 differs from the local file (%2 bytes there, %3 "
                                   "here); it does not count as sent.")
                        .arg(name)
                        .arg(remote.size)
                        .arg(local.size);
    }
    return r;
}

// Files are listed by name and then stable-sorted by modification time, so the oldest comes first
// and files with the same time stay in name order. Symbolic links and the .account records are not
// listed.
QFileInfoList queueEntries() {
    QFileInfoList files =
        QDir(queueDir())
            .entryInfoList({QStringLiteral("*.cdat")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    std::stable_sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.lastModified() < b.lastModified();
    });
    return files;
}

// QFile::rename does not replace an existing file, so a file of the same name in the target folder
// is removed first. moved is set even when a later step fails.
bool moveInto(const QString &path, const QString &dir, QString &moved) {
    if (!QDir().mkpath(dir)) return false;
    moved = QDir(dir).filePath(QFileInfo(path).fileName());
    if (QFileInfo::exists(moved) && !QFile::remove(moved)) return false;
    return QFile::rename(path, moved);
}

} // namespace

// Any failure before the comparison is returned as it is. Only a failure that is not
// connection-type gets the "could not be checked" prefix, so a lost connection still reads as one.
// The temporary folder and the read-back copy are removed when dir goes out of scope.
Result confirmRemoteCopy(const Target &target, const QString &localPath, const QString &remoteName) {
    const Digest local = digestOf(localPath);
    if (local.size < 0)
        return refused(Outcome::Failed,
                       QStringLiteral("The local file %1 could not be read.").arg(localPath));
    // Read the server's copy back over sftp and compare here: no command runs on
    // the server, so sftp-only accounts are confirmed as any other.
    QTemporaryDir dir;
    if (!dir.isValid())
        return refused(Outcome::Failed, QStringLiteral("No private folder to read the server's copy into."));
    const QString back = dir.filePath(QStringLiteral("copy"));
    Result read = downloadFile(target, remoteName, back);
    if (!read.ok()) {
        if (!connectionProblem(read.outcome))
            read.message = QStringLiteral("The server's copy of %1 could not be checked: %2")
                               .arg(remoteName, read.message);
        return read;
    }
    return compared(read, local, digestOf(back), remoteName);
}

// The copy is confirmed only after a successful upload; otherwise the upload's own result is
// returned.
Result uploadConfirmed(const Target &target, const QString &localPath, const QString &remoteName) {
    const Result copied = uploadFile(target, localPath, remoteName);
    return copied.ok() ? confirmRemoteCopy(target, localPath, remoteName) : copied;
}

QString queueDir() {
    return homePath(QStringLiteral("exports/queue"));
}

QString sentDir() {
    return homePath(QStringLiteral("exports/sent"));
}

// waiting counts the queued exports; oldest is the first entry's time and keeps its default value
// when the queue is empty.
QueueState queueState() {
    QueueState s;
    const QFileInfoList files = queueEntries();
    s.waiting = int(files.size());
    if (!files.isEmpty()) s.oldest = files.first().lastModified();
    return s;
}

QStringList queuedFiles() {
    QStringList paths;
    for (const QFileInfo &f : queueEntries())
        paths << f.absoluteFilePath();
    return paths;
}

namespace {
QString accountRecordOf(const QString &exportPath) {
    return exportPath + QStringLiteral(".account");
}
} // namespace

// An export already in the queue folder stays where it is; any other is moved in, replacing a
// queued file of the same name. The account record holds the server and user only, never the
// password, and is written only when the target names a user. Returns the queued path, or an empty
// string with error set when the move failed.
QString enqueue(const QString &exportPath, QString *error, const Target &madeFor) {
    QString moved;
    if (QFileInfo(exportPath).absolutePath() == QFileInfo(queueDir()).absoluteFilePath())
        moved = QFileInfo(exportPath).absoluteFilePath();
    else if (!moveInto(exportPath, queueDir(), moved)) {
        if (error)
            *error = QStringLiteral("The export %1 could not be moved into the queue folder %2.")
                         .arg(exportPath, queueDir());
        return {};
    }
    if (!madeFor.account.user.isEmpty()) {
        QSettings record(accountRecordOf(moved), QSettings::IniFormat);
        record.setValue(QStringLiteral("server"), madeFor.server);
        record.setValue(QStringLiteral("user"), madeFor.account.user);
        record.sync();
    }
    return moved;
}

// A missing record gives an empty server and user, which targetForQueued reads as "use the
// fallback".
QueuedAccount queuedAccount(const QString &queuedPath) {
    if (!QFileInfo::exists(accountRecordOf(queuedPath))) return {};
    const QSettings record(accountRecordOf(queuedPath), QSettings::IniFormat);
    return {record.value(QStringLiteral("server")).toString(),
            record.value(QStringLiteral("user")).toString()};
}

// Starts from the fallback and changes only what the record says is different. Another server
// brings that server's host keys and keeps the fallback's port and timeout. For another user the
// password comes from the group whose configured user equals it; when no group matches, the
// password stays empty.
Target targetForQueued(const QString &queuedPath, const Target &fallback) {
    const QueuedAccount made = queuedAccount(queuedPath);
    if (made.user.isEmpty()) return fallback;
    Target t = fallback;
    if (!made.server.isEmpty() && made.server != fallback.server) {
        const Target there = targetFor(made.server, {});
        t.server = there.server;
        t.hostKeys = there.hostKeys;
    }
    if (made.user == fallback.account.user) return t;
    t.account = {made.user, QString()};
    for (int group = 1; group <= kGroupCount; ++group) {
        const QString prefix = QStringLiteral("upload/group%1/").arg(group);
        const QString name = QStringLiteral("veskgroup%1").arg(group);
        if (settingText(prefix + QStringLiteral("user"), name) == made.user) {
            t.account.password =
                settingText(prefix + QStringLiteral("password"), name + QStringLiteral("-upload"));
            break;
        }
    }
    return t;
}

// Nothing is removed unless upload/keepsentdays is positive. With 30, a sent export last modified
// 31 days before now is deleted; the count covers only files that were actually removed.
int pruneSent(const QDateTime &now) {
    const int days = setting(QStringLiteral("upload/keepsentdays"), 0).toInt();
    if (days <= 0) return 0;
    int removed = 0;
    for (const QFileInfo &f : QDir(sentDir()).entryInfoList({QStringLiteral("*.cdat")}, QDir::Files)) {
        if (f.lastModified().addDays(days) < now && QFile::remove(f.absoluteFilePath())) ++removed;
    }
    return removed;
}

// An empty queue returns a default report with no files and nothing sent. Otherwise login starts
// as a success and is replaced by the first connection-type failure, so it tells whether any
// account could not be reached.
QueueReport sendQueue(const Target &fallback) {
    QueueReport report;
    const QStringList files = queuedFiles();
    if (files.isEmpty()) return report;
    report.login.outcome = Outcome::Succeeded;
    report.login.message = QStringLiteral("Connected.");
    QStringList failedAccounts; // "user@server" whose connection failed: their other files wait
    for (const QString &path : files) {
        // Checked before each file, so that ending the program stops the pass between files.
        if (toolsStopping()) break;
        const Target target = targetForQueued(path, fallback);
        const QString account = target.account.user + QLatin1Char('@') + target.server;
        // When this account has already had a connection-type failure its later files are skipped;
        // they stay queued for the next pass.
        if (failedAccounts.contains(account)) continue;
        const QString name = QFileInfo(path).fileName();
        Result r = uploadConfirmed(target, path, name);
        QString moved;
        // A file that was sent but could not be moved to the sent folder is marked failed and
        // stays queued; the next pass uploads and confirms it again.
        if (r.ok() && !moveInto(path, sentDir(), moved)) {
            r.outcome = Outcome::Failed;
            r.message = QStringLiteral("%1 was sent but could not be moved to %2; it will be sent again.")
                            .arg(name, sentDir());
        }
        if (r.ok()) {
            ++report.sent;
            QFile::remove(accountRecordOf(path)); // sent: whom it was for is no longer needed
        }
        if (connectionProblem(r.outcome)) {
            failedAccounts << account;
            if (report.login.ok()) report.login = r;
        }
        report.files << FileReport{name, r};
    }
    // Counted after the pass, so it shows what is still waiting.
    report.left = queueState();
    return report;
}

SendReport autosend(const Target &target, const std::function<QString(QString *error)> &makeExport,
                    bool online) {
    // The export is queued before anything else is checked, so it waits in the queue even when
    // upload is not configured or the computer is offline. The ladder below takes the first match:
    // all sent; stopped; not stored; log-in or host key refused; offline when the log-in failed,
    // nothing was tried or the last file failed on the connection; otherwise partly sent.
    SendReport report;
    report.online = online;
    const QString written = makeExport(&report.exportError);
    if (!written.isEmpty()) report.exportPath = enqueue(written, &report.exportError, target);
    if (!checkTarget(target).isEmpty()) {
        report.outcome = SendOutcome::NotConfigured;
        report.queue.login = refused(target.hostKeys.isEmpty() ? Outcome::NoHostKey : Outcome::InvalidTarget,
                                     checkTarget(target));
        report.queue.left = queueState();
    } else if (!online) {
        report.outcome = SendOutcome::Offline;
        report.queue.left = queueState();
    } else {
        report.queue = sendQueue(target);
        const Outcome login = report.queue.login.outcome;
        if (report.queue.ok())
            report.outcome = SendOutcome::Sent;
        else if (login == Outcome::Stopped)
            report.outcome = SendOutcome::Stopped;
        else if (login == Outcome::NotStored)
            report.outcome = SendOutcome::NotStored;
        else if (!report.queue.login.ok() &&
                 (login == Outcome::LoginRejected || login == Outcome::HostKeyRejected))
            report.outcome = SendOutcome::Refused;
        else if (!report.queue.login.ok() || report.queue.files.isEmpty() ||
                 connectionProblem(report.queue.files.back().result.outcome))
            report.outcome = SendOutcome::Offline;
        else
            report.outcome = SendOutcome::Partly;
    }
    // A failed export overrides any send outcome, even when older queued files were sent in the
    // same call.
    if (report.exportPath.isEmpty()) report.outcome = SendOutcome::ExportFailed;
    // Old sent exports are pruned on every call, whatever the outcome.
    pruneSent(QDateTime::currentDateTime());
    return report;
}

// Offline has two texts: one for no network at all, one for a network with no server.
// ExportFailed, and any value not listed, falls through to the text after the switch.
QString participantMessage(const SendReport &report) {
    const QString kept = QStringLiteral("Your data are kept safely on this computer");
    switch (report.outcome) {
    case SendOutcome::Sent:
        return QStringLiteral("Your data have been sent to the study. Thank you.");
    case SendOutcome::NotConfigured:
        return kept + QStringLiteral(" for the experimenter. Thank you.");
    case SendOutcome::Offline:
        if (!report.online)
            return QStringLiteral("Internet is not Connected.  Please try sending data later. ") + kept +
                   QStringLiteral(".");
        return QStringLiteral("The study server could not be reached. ") + kept +
               QStringLiteral(" and will be sent the next time you close this screen.");
    case SendOutcome::Refused:
        return QStringLiteral("The study server did not accept the connection. ") + kept +
               QStringLiteral("; please tell the experimenter.");
    case SendOutcome::Partly:
        return QStringLiteral("Not all of your data could be sent yet. ") + kept +
               QStringLiteral(" and will be sent the next time you close this screen.");
    case SendOutcome::NotStored:
        return QStringLiteral("The study server could not store your data just now. ") + kept +
               QStringLiteral(" and will be sent the next time you close this screen.");
    case SendOutcome::Stopped:
        return QStringLiteral("Sending was stopped because the program is ending. ") + kept +
               QStringLiteral(" and will be sent the next time you close this screen.");
    case SendOutcome::ExportFailed:
        break;
    }
    return QStringLiteral("Your data could not be written to a file. They remain stored on this computer; "
                          "please tell the experimenter.");
}

QString waitingSummary(const QueueState &state) {
    // Empty when nothing waits; otherwise 1 gives "1 export waiting" and 3 gives "3 exports
    // waiting".
    if (state.waiting == 0) return {};
    return QStringLiteral("%1 export%2 waiting to be sent in %3, the oldest since %4.")
        .arg(state.waiting)
        .arg(state.waiting == 1 ? QString() : QStringLiteral("s"))
        .arg(QDir::toNativeSeparators(queueDir()))
        .arg(state.oldest.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
}

// Builds one line per item and joins them with line breaks. The log-in line appears only when a
// send was tried and the log-in was not a success or no file was tried. Each file that failed adds
// the tool's own output after its line.
QString experimenterDetails(const SendReport &report) {
    QStringList lines;
    if (!report.exportError.isEmpty()) lines << QStringLiteral("Export: %1").arg(report.exportError);
    if (!report.exportPath.isEmpty())
        lines << QStringLiteral("Export: %1").arg(QFileInfo(report.exportPath).fileName());
    const QueueReport &q = report.queue;
    if (report.outcome == SendOutcome::NotConfigured)
        lines << QStringLiteral("Upload not configured: %1").arg(q.login.message);
    else if (!report.online)
        lines << QStringLiteral("Connection test: offline; nothing was sent.");
    else if (q.login.outcome != Outcome::Succeeded || q.files.isEmpty())
        lines << QStringLiteral("Log-in test: %1. %2 %3")
                     .arg(outcomeName(q.login.outcome), q.login.message, q.login.tool.text().trimmed());
    for (const FileReport &f : q.files) {
        lines
            << QStringLiteral("%1: %2. %3").arg(f.fileName, outcomeName(f.result.outcome), f.result.message);
        if (!f.result.ok() && !f.result.tool.output.isEmpty()) lines << f.result.tool.text().trimmed();
    }
    lines << QStringLiteral("Sent and confirmed: %1.").arg(q.sent);
    const QString waiting = waitingSummary(q.left);
    lines << (waiting.isEmpty() ? QStringLiteral("No export is waiting.") : waiting);
    return lines.join(QLatin1Char('\n'));
}

QString uploadLogPath() {
    return homePath(QStringLiteral("exports/upload.log"));
}

// Appends a timestamped block followed by a blank line; when the log cannot be opened, the details
// are dropped without notice.
void logForExperimenter(const QString &details) {
    QDir().mkpath(QFileInfo(uploadLogPath()).absolutePath());
    QFile f(uploadLogPath());
    if (!f.open(QIODevice::Append | QIODevice::Text)) return;
    f.write(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")).toUtf8() + '\n' +
            details.toUtf8() + "\n\n");
}

// An interface counts only when it is up, running and not loopback and has an address that is not
// null, loopback or link-local, so an interface with only 169.254.x.x or fe80:: addresses does
// not. Only the local interfaces are looked at; no server is contacted.
bool anyInterfaceOnline(const QList<InterfaceState> &interfaces) {
    for (const InterfaceState &i : interfaces) {
        if (!i.up || !i.running || i.loopback) continue;
        for (const QHostAddress &a : i.addresses) {
            if (!a.isNull() && !a.isLoopback() && !a.isLinkLocal()) return true;
        }
    }
    return false;
}

// Copies each interface's flags and addresses into plain states and leaves the decision to
// anyInterfaceOnline.
bool isOnline() {
    QList<InterfaceState> states;
    for (const QNetworkInterface &ni : QNetworkInterface::allInterfaces()) {
        InterfaceState s;
        s.up = ni.flags().testFlag(QNetworkInterface::IsUp);
        s.running = ni.flags().testFlag(QNetworkInterface::IsRunning);
        s.loopback = ni.flags().testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry &e : ni.addressEntries())
            s.addresses << e.ip();
        states << s;
    }
    return anyInterfaceOnline(states);
}

} // namespace vesk::upload
