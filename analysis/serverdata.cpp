/*
 * Runs the plink and pscp tools against one server account. runTool turns a tool run into a
 * ToolRun, and the name checks and checkAccount vet an account built from settings. Each
 * ServerData call checks the account, then hands the password through a pipe the tool inherits for
 * that one run. get logs in with a bare "exit", then downloads a file or wildcard set into the
 * working folder or runs a server script, collecting messages and output in results and the page
 * text in pageText. findParticipant filters the downloaded levels table by a code.
 */
#include "analysis/serverdata.h"

#include "app/toolrunner.h"

#include "app/settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace vesk::analysis {

ToolRun runTool(const QString &program, const QStringList &arguments, int timeoutMs, const QString &workDir,
                int inheritedDescriptor) {
    vesk::ToolOptions options;
    options.timeoutMs = timeoutMs;
    options.workingDirectory = workDir;
    options.inheritedDescriptor = inheritedDescriptor;
    const vesk::ToolResult t = vesk::GetDosOutput(program, arguments, options);
    ToolRun r;
    r.started = t.started;
    r.timedOut = t.timedOut;
    r.exitCode = t.exitCode;
    r.output = t.output;
    r.error = t.error;
    // A crash without a message of its own still yields an error, "<program> crashed".
    if (t.crashed && r.error.isEmpty()) r.error = QStringLiteral("%1 crashed").arg(program);
    return r;
}

bool isSafeUserName(const QString &user) {
    // A valid name has one to 64 characters of letters, digits, '_', '.' and '-', and does not
    // start with '.' or '-'; "-x" and "" fail.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._-]{0,63}$"));
    return re.match(user).hasMatch();
}

bool isSafeHostName(const QString &host) {
    // A valid name has one to 253 characters of letters, digits, '.', ':' and '-', and starts with
    // a letter or digit.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9.:-]{0,252}$"));
    return re.match(host).hasMatch();
}

ServerAccount accountFromSettings(const QString &server, const QString &user, const QString &password) {
    ServerAccount a;
    a.server = server.trimmed();
    a.user = user.trimmed();
    // Server and user are trimmed, but the password is kept as typed.
    a.password = password;
    a.port = vesk::setting(QStringLiteral("upload/port"), 22).toInt();
    // This server's own key in "upload/hostkey/<server>" wins over the general "upload/hostkey";
    // with neither, the key is empty and checkAccount refuses the account.
    a.hostKey = vesk::settingText(QStringLiteral("upload/hostkey/") + a.server,
                                  vesk::settingText(QStringLiteral("upload/hostkey"), QString()));
    return a;
}

QString checkAccount(const ServerAccount &a) {
    // The checks run in this order and only the first failure is reported; an empty string means
    // the account can be used.
    if (!isSafeHostName(a.server)) return QStringLiteral("\"%1\" is not a server name").arg(a.server);
    if (!isSafeUserName(a.user)) return QStringLiteral("\"%1\" is not a user name").arg(a.user);
    if (a.password.isEmpty()) return QStringLiteral("Please enter the password");
    if (a.port <= 0 || a.port > 65535) return QStringLiteral("The server port %1 is not valid").arg(a.port);
    if (a.hostKey.trimmed().isEmpty())
        return QStringLiteral("No host key is set for the server %1: add its fingerprint to the settings")
            .arg(a.server);
    return {};
}

QString plinkProgram() {
    return vesk::transferProgram(QStringLiteral("plink"));
}
QString pscpProgram() {
    return vesk::transferProgram(QStringLiteral("pscp"));
}

ServerData::ServerData(ServerAccount account, QString workDir, int timeoutMs)
    : account_(std::move(account)), workDir_(std::move(workDir)), timeoutMs_(timeoutMs) {}

QStringList ServerData::commonArguments(const QString &passwordFile) const {
    // -batch keeps the tools from prompting, the password is read from passwordFile, and the
    // server's key must match account_.hostKey.
    return {QStringLiteral("-batch"),
            QStringLiteral("-P"),
            QString::number(account_.port),
            QStringLiteral("-l"),
            account_.user,
            QStringLiteral("-pwfile"),
            passwordFile,
            QStringLiteral("-hostkey"),
            account_.hostKey};
}

ToolRun ServerData::withPasswordFile(const std::function<ToolRun(const QString &, int)> &run) {
    ToolRun refused;
    const QString problem = checkAccount(account_);
    if (!problem.isEmpty()) {
        refused.error = problem;
        return refused;
    }
    // The password never appears on a command line nor in a file: the tool reads it
    // from a pipe it inherits, gone whatever ends the process.
    const vesk::SecretPipe pw(account_.password.toUtf8());
    if (!pw.ok()) {
        refused.error = QStringLiteral("The password could not be handed to the tool.");
        return refused;
    }
    // The pipe exists only until run returns, so the tool has to run inside the callback.
    return run(pw.path(), pw.descriptor());
}

ToolRun ServerData::connectCheck() {
    return withPasswordFile([&](const QString &pw, int fd) {
        // Logging in to run "exit" tests the account and host key without changing anything on the
        // server.
        return runTool(plinkProgram(),
                       QStringList{QStringLiteral("-ssh")} + commonArguments(pw) +
                           QStringList{account_.server, QStringLiteral("exit")},
                       timeoutMs_, workDir_, fd);
    });
}

ToolRun ServerData::fetch(const QString &remotePath) {
    // The copy lands in workDir_ under the remote file's name; a wildcard such as "*.cdat" copies
    // every matching file there.
    return withPasswordFile([&](const QString &pw, int fd) {
        // Relative to the account's home folder: where the server's scripts keep them.
        return runTool(pscpProgram(),
                       commonArguments(pw) +
                           QStringList{account_.server + QLatin1Char(':') + remotePath, workDir_},
                       timeoutMs_, workDir_, fd);
    });
}

ToolRun ServerData::runRemote(const QString &command) {
    return withPasswordFile([&](const QString &pw, int fd) {
        return runTool(plinkProgram(),
                       QStringList{QStringLiteral("-ssh")} + commonArguments(pw) +
                           QStringList{account_.server, command},
                       timeoutMs_, workDir_, fd);
    });
}

namespace {
QString readLocal(const QString &path) {
    QFile f(path);
    // A missing or unreadable file gives an empty string, which shows as an empty page.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

void addRun(ServerOutcome &o, const ToolRun &r) {
    const QString text = r.text().trimmed();
    // Output lines come first, then the error, or the exit code when the run failed without one.
    if (!text.isEmpty()) o.results << text.split(QLatin1Char('\n'));
    if (!r.error.isEmpty())
        o.results << r.error;
    else if (!r.succeeded())
        o.results << QStringLiteral("The server refused the request (exit code %1)").arg(r.exitCode);
    // ok is overwritten on each call, so it reflects only the latest run.
    o.ok = r.succeeded();
}
} // namespace

ServerOutcome ServerData::get(ServerItem item) {
    ServerOutcome o;
    o.results << QStringLiteral("Conneting to server ...");
    const ToolRun login = connectCheck();
    addRun(o, login);
    // A failed login returns its messages before any fetch or remote command.
    if (!o.ok) return o;

    struct Fetch {
        const char *message;
        const char *remote;
        ServerPage page;
    };
    auto fetchInto = [&](const Fetch &f) {
        o.results << QLatin1String(f.message);
        QElapsedTimer t;
        t.start();
        const ToolRun r = fetch(QLatin1String(f.remote));
        addRun(o, r);
        // The page kind is set even when the fetch fails; pageText then stays empty.
        o.page = f.page;
        if (!o.ok) return;
        // The local path is workDir_ plus the remote's file name, so
        // "cgm/cgm_tables/cdats_all.txt" is read back as workDir_/cdats_all.txt.
        const QString local = QDir(workDir_).filePath(QFileInfo(QLatin1String(f.remote)).fileName());
        if (f.page == ServerPage::TrainingLevel) {
            // The page holds a header, then the local file's name, its size and the milliseconds
            // since just before the fetch, then the file's text.
            o.pageText =
                QStringLiteral("File                 |   Size    |  Speed     |     Time to retrieve\n") +
                QStringLiteral("%1 | %2 bytes | %3 ms\n")
                    .arg(QFileInfo(local).fileName())
                    .arg(QFileInfo(local).size())
                    .arg(t.elapsed()) +
                readLocal(local);
        } else if (f.page == ServerPage::FileList && item == ServerItem::AllCdats) {
            // A wildcard has no single local file, so the tool's own output is shown instead.
            o.pageText = r.text();
        } else {
            o.pageText = readLocal(local);
        }
    };
    switch (item) {
    case ServerItem::Levels:
        fetchInto({"Getting all levels for all participants ...", "cgm/cgm_tables/bcode_cgm_fsid_all.txt",
                   ServerPage::TrainingLevel});
        break;
    case ServerItem::AllCdats:
        fetchInto({"Getting all cdats (raw data) for all participants ...", "*.cdat", ServerPage::FileList});
        break;
    case ServerItem::CdatList:
        fetchInto({"Getting list of all cdats (raw data) for all participants on server...",
                   "cgm/cgm_tables/cdats_all.txt", ServerPage::FileList});
        break;
    case ServerItem::MaxLevels:
        fetchInto({"Getting leaderboard and list of highest levels for all participants on server...",
                   "cgm/cgm_tables/bcode_cgm_max_levels.txt", ServerPage::MaxLevels});
        break;
    case ServerItem::UpdateCdats:
        // The update items only run a server script; page and pageText keep their defaults.
        o.results << QStringLiteral("Running code on server to update raw data files (please be patient)...");
        addRun(o, runRemote(QStringLiteral("python getcdats3.py")));
        break;
    case ServerItem::UpdateLevels:
        o.results << QStringLiteral("Running code on server to update Levels (please be VERY patient)...");
        addRun(o, runRemote(QStringLiteral("cd cgm && python get_levels3.py")));
        break;
    }
    return o;
}

ServerOutcome ServerData::findParticipant(const QString &code) {
    // The levels table is downloaded again, so the login and fetch messages come first, and a
    // failure returns them as they are.
    ServerOutcome o = get(ServerItem::Levels);
    if (!o.ok) return o;
    const QStringList lines =
        readLocal(QDir(workDir_).filePath(QStringLiteral("bcode_cgm_fsid_all.txt"))).split(QLatin1Char('\n'));
    QStringList found{QStringLiteral("Getting data for code: ") + code,
                      QStringLiteral("Num, bcode, ccodes, date, fsid, level, Total Trials")};
    // Starting at 1 skips the file's header line, which the fixed heading above replaces; a
    // trailing carriage return is cut from each line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString l = lines[i];
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
        // This is a substring match: code "12" also keeps a line holding "4123". An empty code
        // keeps no line, yet the heading and closing lines are still added.
        if (!code.isEmpty() && l.contains(code)) found << l;
    }
    found << QStringLiteral("Complete data for code: ") + code;
    o.results << found;
    return o;
}

} // namespace vesk::analysis
