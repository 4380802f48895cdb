#include "curriculum/exportupload.h"
#include "curriculum/programmes.h"

#include <algorithm>

#include "app/settings.h"
#include "curriculum/cdatexport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QTemporaryFile>

namespace vesk::upload {
namespace {

// Names and arguments of the SSH tools; never a leading "-", never a path part.
bool isSafeHostOrUser(const QString &text) {
    return cdat::isSafeNamePart(text) && !text.contains(QLatin1Char(':')) && !text.contains(QLatin1Char('@'));
}

bool isSafeRemotePath(const QString &path) {
    if (path.isEmpty() || path.startsWith(QLatin1Char('-')) || path.contains(QLatin1String("..")))
        return false;
    for (const QChar ch : path) {
        if (ch.category() == QChar::Other_Control || ch == QLatin1Char('\\')) return false;
    }
    return true;
}

// The password goes to the tool through a file only this user can read.
class PasswordFile {
  public:
    explicit PasswordFile(const QString &password)
        : file_(QDir::tempPath() + QStringLiteral("/vesk-pw-XXXXXX")) {
        if (!file_.open()) return;
        file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ok_ = file_.write(password.toUtf8()) >= 0 && file_.flush();
        file_.close(); // the file stays until this object goes
    }
    bool ok() const { return ok_; }
    QString path() const { return file_.fileName(); }

  private:
    QTemporaryFile file_;
    bool ok_ = false;
};

Result refused(Outcome outcome, const QString &message) {
    Result r;
    r.outcome = outcome;
    r.message = message;
    return r;
}

Outcome classify(const ToolResult &tool) {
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
    return Outcome::Failed;
}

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
    default:
        return QStringLiteral("%1 failed (exit status %2): %3")
            .arg(program)
            .arg(tool.exitCode)
            .arg(tool.text().trimmed());
    }
}

// Runs pscp or plink with the common options and the arguments that follow them.
Result runTool(const Target &target, const QString &programKey, const QString &defaultProgram,
               const QStringList &toolArguments) {
    if (const QString why = checkTarget(target); !why.isEmpty())
        return refused(target.hostKeys.isEmpty() && isSafeHostOrUser(target.server) ? Outcome::NoHostKey
                                                                                    : Outcome::InvalidTarget,
                       why);
    PasswordFile pw(target.account.password);
    if (!pw.ok())
        return refused(Outcome::Failed, QStringLiteral("Could not write a private temporary file."));

    const QString program = settingText(programKey, defaultProgram);
    QStringList args;
    if (programKey.endsWith(QLatin1String("plink"))) args << QStringLiteral("-ssh");
    args << QStringLiteral("-batch") << QStringLiteral("-noagent") << QStringLiteral("-P")
         << QString::number(target.port) << QStringLiteral("-l") << target.account.user
         << QStringLiteral("-pwfile") << pw.path();
    for (const QString &key : target.hostKeys)
        args << QStringLiteral("-hostkey") << key;
    args << toolArguments;

    ToolOptions options;
    options.timeoutMs = target.timeoutMs;
    Result result;
    result.tool = GetDosOutput(program, args, options);
    result.outcome = classify(result.tool);
    result.message = describe(result.outcome, target, result.tool, program);
    return result;
}

} // namespace

int programmeGroup(int programme) {
    for (const programmes::GroupRange &r : programmes::kUploadGroups)
        if (programme >= r.from && programme <= r.to) return r.group + 1;
    return 0;
}

Account accountFor(int programme, const Account &definitionAccount) {
    const int group = programmeGroup(programme);
    if (group == 0) return definitionAccount;
    const QString prefix = QStringLiteral("upload/group%1/").arg(group);
    const QString name = QStringLiteral("veskgroup%1").arg(group);
    return {settingText(prefix + QStringLiteral("user"), name),
            settingText(prefix + QStringLiteral("password"), name + QStringLiteral("-upload"))};
}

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
    case Outcome::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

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

Result runRemote(const Target &target, const QStringList &command) {
    return runTool(target, QStringLiteral("upload/plink"), QStringLiteral("plink"),
                   QStringList{target.server} + command);
}

Result uploadFile(const Target &target, const QString &localPath, const QString &remoteName) {
    // remoteName may name a sub-folder of the home: each part must be a plain name.
    const QStringList parts = remoteName.split(QLatin1Char('/'));
    const bool safe = std::all_of(parts.begin(), parts.end(), [](const QString &part) {
        return cdat::isSafeNamePart(part) && !part.contains(QLatin1Char(':'));
    });
    if (!safe)
        return refused(Outcome::InvalidTarget,
                       QStringLiteral("The file name \"%1\" cannot be used.").arg(remoteName));
    // An absolute local path starts with "/", so the tool never reads it as host:path.
    return runTool(target, QStringLiteral("upload/pscp"), QStringLiteral("pscp"),
                   {QFileInfo(localPath).absoluteFilePath(), target.server + QLatin1Char(':') + remoteName});
}

Result downloadFile(const Target &target, const QString &remotePath, const QString &localPath) {
    if (!isSafeRemotePath(remotePath))
        return refused(Outcome::InvalidTarget,
                       QStringLiteral("The remote path \"%1\" cannot be used.").arg(remotePath));
    return runTool(target, QStringLiteral("upload/pscp"), QStringLiteral("pscp"),
                   {target.server + QLatin1Char(':') + remotePath, QFileInfo(localPath).absoluteFilePath()});
}

SendReport autosend(const Target &target, const std::function<QString(QString *error)> &makeExport) {
    SendReport report;
    report.login = runRemote(target, {QStringLiteral("exit")});
    report.localPath = makeExport(&report.exportError);
    if (report.localPath.isEmpty()) {
        report.upload = refused(Outcome::Failed, report.exportError);
        return report;
    }
    if (!report.login.ok()) {
        report.upload = refused(report.login.outcome, report.login.message);
    } else {
        report.upload = uploadFile(target, report.localPath, QFileInfo(report.localPath).fileName());
    }
    if (report.upload.ok())
        QFile::remove(report.localPath);
    else
        report.keptLocal = QFileInfo::exists(report.localPath);
    return report;
}

bool anyInterfaceOnline(const QList<InterfaceState> &interfaces) {
    for (const InterfaceState &i : interfaces) {
        if (!i.up || !i.running || i.loopback) continue;
        for (const QHostAddress &a : i.addresses) {
            if (!a.isNull() && !a.isLoopback() && !a.isLinkLocal()) return true;
        }
    }
    return false;
}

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
