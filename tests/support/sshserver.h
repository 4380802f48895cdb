#pragma once
// The OpenSSH test server that scripts/test-services runs on 127.0.0.1 (started
// here when its description file is missing): port, accounts and pinned host key.
#include "app/toolrunner.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>

namespace vesk::test {

struct SshServer {
    int port = 0;
    QString user, password, home, hostKey, error;
    // An account that may only use sftp (ForceCommand internal-sftp): no shell, no command.
    QString sftpUser, sftpPassword, sftpHome;
};

inline SshServer loadSshServer() {
    const QString dir = qEnvironmentVariable("VESK_SSHD_DIR", "/tmp/vesk-sshd");
    const QString envFile = dir + "/env";
    if (!QFileInfo::exists(envFile) || !QSettings(envFile, QSettings::IniFormat).contains("sftpuser")) {
        vesk::ToolOptions o;
        o.timeoutMs = 60000;
        o.workingDirectory = VESK_SOURCE_DIR;
        vesk::GetDosOutput(QStringLiteral(VESK_SOURCE_DIR) + "/scripts/test-services", {}, o);
    }
    SshServer s;
    QSettings env(envFile, QSettings::IniFormat);
    s.port = env.value("port").toInt();
    s.user = env.value("user").toString();
    s.home = env.value("home").toString();
    s.hostKey = env.value("hostkey").toString();
    QFile pw(env.value("passwordfile").toString());
    if (pw.open(QIODevice::ReadOnly)) s.password = QString::fromUtf8(pw.readAll()).trimmed();
    s.sftpUser = env.value("sftpuser").toString();
    s.sftpHome = env.value("sftphome").toString();
    QFile sftpPw(env.value("sftppasswordfile").toString());
    if (sftpPw.open(QIODevice::ReadOnly)) s.sftpPassword = QString::fromUtf8(sftpPw.readAll()).trimmed();
    if (s.port == 0 || s.password.isEmpty() || s.sftpPassword.isEmpty())
        s.error = "no SSH test server (run scripts/test-services as root)";
    return s;
}

inline const SshServer &sshServer() {
    static const SshServer s = loadSshServer();
    return s;
}

} // namespace vesk::test
