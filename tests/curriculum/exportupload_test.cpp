#include "curriculum/exportupload.h"

#include "app/settings.h"
#include "app/toolrunner.h"
#include "curriculum/cdatcipher.h"
#include "curriculum/cdatexport.h"
#include "support/sshserver.h"
#include "support/testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTcpServer>
#include <QUuid>
#include <gtest/gtest.h>
#include <unistd.h>

namespace up = vesk::upload;
using up::Outcome;

TEST(UploadAccounts, GroupsByProgrammeNumber) {
    struct Case {
        int programme, group;
    };
    const Case cases[] = {
        {169, 0},  {170, 1},  {174, 1},  {178, 1},  {179, 0},  {3001, 0}, {3002, 2}, {3003, 2},
        {3004, 0}, {3040, 2}, {3041, 2}, {3042, 0}, {3006, 3}, {3023, 4}, {3049, 0}, {3050, 5},
        {3053, 5}, {3054, 0}, {3059, 0}, {3060, 6}, {3063, 6}, {3064, 0}, {3071, 6}, {3072, 0},
        {3074, 6}, {3076, 6}, {3077, 0}, {3078, 6}, {3079, 6}, {3080, 0}, {0, 0},    {-170, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(up::programmeGroup(c.programme), c.group) << c.programme;
}

class UploadSettings : public vesk::test::HomeTest {};

TEST_F(UploadSettings, AccountsComeFromTheSettingsOrTheDefinition) {
    const up::Account definition{"defuser", "defpass"};
    EXPECT_EQ(up::accountFor(12, definition).user, "defuser");
    EXPECT_EQ(up::accountFor(12, definition).password, "defpass");
    EXPECT_EQ(up::accountFor(3023, definition).user, "veskgroup4");
    vesk::setSetting("upload/group4/user", "site4");
    vesk::setSetting("upload/group4/password", "site4-secret");
    const auto a = up::accountFor(3023, definition);
    EXPECT_EQ(a.user, "site4");
    EXPECT_EQ(a.password, "site4-secret");
    EXPECT_EQ(up::accountFor(3006, definition).user, "veskgroup3");

    // Host keys: the server's own setting wins over the general one.
    EXPECT_TRUE(up::targetFor("files.example.org", a).hostKeys.isEmpty());
    vesk::setSetting("upload/hostkey", "SHA256:general");
    vesk::setSetting("upload/hostkey/files.example.org", "SHA256:one SHA256:two");
    vesk::setSetting("upload/port", 2222);
    const auto t = up::targetFor(" files.example.org ", a);
    EXPECT_EQ(t.server, "files.example.org");
    EXPECT_EQ(t.hostKeys, QStringList({"SHA256:one", "SHA256:two"}));
    EXPECT_EQ(t.port, 2222);
    EXPECT_EQ(up::targetFor("other.example.org", a).hostKeys, QStringList{"SHA256:general"});
}

TEST(ConnectionTest, OnlineOnlyWithARunningInterfaceBeyondTheLoopback) {
    const QHostAddress lan("192.168.1.20"), loop("127.0.0.1"), linkLocal("fe80::1"), v6("2001:db8::5");
    struct Case {
        const char *what;
        QList<up::InterfaceState> interfaces;
        bool online;
    };
    const Case cases[] = {
        {"nothing", {}, false},
        {"loopback only", {{true, true, true, {loop}}}, false},
        {"cable out", {{true, false, false, {lan}}}, false},
        {"down", {{false, false, false, {lan}}}, false},
        {"no address yet", {{true, true, false, {}}}, false},
        {"link-local only", {{true, true, false, {linkLocal}}}, false},
        {"LAN", {{true, true, true, {loop}}, {true, true, false, {lan}}}, true},
        {"IPv6", {{true, true, false, {linkLocal, v6}}}, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(up::anyInterfaceOnline(c.interfaces), c.online) << c.what;
}

namespace {

// The OpenSSH server that scripts/test-services runs on 127.0.0.1.
using vesk::test::SshServer;
const SshServer &server() {
    return vesk::test::sshServer();
}

class UploadToSshd : public vesk::test::HomeTest {
  protected:
    void SetUp() override {
        if (!server().error.isEmpty()) {
            if (geteuid() != 0) GTEST_SKIP() << server().error.toStdString();
            FAIL() << server().error.toStdString();
        }
    }
    up::Target target() const {
        up::Target t;
        t.server = "127.0.0.1";
        t.port = server().port;
        t.account = {server().user, server().password};
        t.hostKeys = {server().hostKey};
        t.timeoutMs = 20000;
        return t;
    }
    // A unique name so parallel test processes never meet on the server.
    static QString uniqueName(const QString &suffix = ".cdat") {
        return "T" + QUuid::createUuid().toString(QUuid::Id128).left(12) + suffix;
    }
    QString remote(const QString &name) const { return QDir(server().home).filePath(name); }
    QString localFile(const QString &name, const QByteArray &content) const {
        const QString path = home.file(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
    void TearDown() override {
        for (const QString &n : made_)
            QFile::remove(remote(n));
    }
    QStringList made_;
};

} // namespace

TEST_F(UploadToSshd, FileLandsInTheAccountHomeUnderItsNameAndComesBack) {
    const QString name = uniqueName();
    made_ << name;
    const QByteArray content = vesk::cdat::encryptText("1,assess,x,\r\nREGS", "gorm");
    const auto r = up::uploadFile(target(), localFile(name, content), name);
    ASSERT_TRUE(r.ok()) << up::outcomeName(r.outcome).toStdString() << ": " << r.tool.text().toStdString();
    QFile landed(remote(name));
    ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
    EXPECT_EQ(landed.readAll(), content);

    const QString back = home.file("back.cdat");
    const auto d = up::downloadFile(target(), name, back);
    ASSERT_TRUE(d.ok()) << d.message.toStdString();
    QFile b(back);
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), content);

    const auto login = up::runRemote(target(), {"exit"});
    EXPECT_TRUE(login.ok()) << login.message.toStdString();
}

TEST_F(UploadToSshd, WildcardDownloadFetchesEveryMatchingFile) {
    const QString prefix = uniqueName("");
    const QStringList names{prefix + "_a.cdat", prefix + "_b.cdat"};
    for (const QString &n : names) {
        made_ << n;
        ASSERT_TRUE(up::uploadFile(target(), localFile(n, n.toUtf8()), n).ok());
    }
    made_ << prefix + "_c.txt";
    ASSERT_TRUE(up::uploadFile(target(), localFile(prefix + "_c.txt", "other"), prefix + "_c.txt").ok());

    QDir into(home.file("fetched"));
    ASSERT_TRUE(into.mkpath("."));
    const auto r = up::downloadFile(target(), prefix + "*.cdat", into.path());
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    EXPECT_EQ(into.entryList(QDir::Files, QDir::Name), names);
    for (const QString &n : names) {
        QFile f(into.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), n.toUtf8());
    }
}

TEST_F(UploadToSshd, AutosendUploadsAndRemovesTheLocalExport) {
    const QDateTime now = QDateTime::currentDateTime();
    QString written;
    const auto report = up::autosend(target(), [&](QString *error) {
        const auto w = vesk::cdat::writeExport("REGS", "31", uniqueName(""), now, home.path());
        *error = w.error;
        written = w.fileName;
        return w.path;
    });
    made_ << written;
    ASSERT_TRUE(report.ok()) << report.upload.message.toStdString();
    EXPECT_TRUE(report.login.ok());
    EXPECT_FALSE(report.keptLocal);
    EXPECT_FALSE(QFileInfo::exists(report.localPath));
    QFile landed(remote(written));
    ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
    QString error;
    EXPECT_EQ(vesk::cdat::decryptToText(landed.readAll(), "gorm", &error), "REGS") << error.toStdString();
}

TEST_F(UploadToSshd, FailuresEndInTheirOutcomeAndKeepTheLocalExport) {
    // A port where nothing listens any more: a stopped server.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const int stoppedPort = probe.serverPort();
    probe.close();
    // A server that accepts the connection and never says a word.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));

    struct Case {
        const char *what;
        std::function<void(up::Target &)> change;
        Outcome outcome;
    };
    const Case cases[] = {
        {"wrong password", [](up::Target &t) { t.account.password += "x"; }, Outcome::LoginRejected},
        {"unknown user", [](up::Target &t) { t.account.user = "nosuchvesk"; }, Outcome::LoginRejected},
        {"wrong host key",
         [](up::Target &t) { t.hostKeys = {"SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}; },
         Outcome::HostKeyRejected},
        {"no host key pinned", [](up::Target &t) { t.hostKeys.clear(); }, Outcome::NoHostKey},
        {"stopped server", [&](up::Target &t) { t.port = stoppedPort; }, Outcome::Unreachable},
        {"silent server",
         [&](up::Target &t) {
             t.port = silent.serverPort();
             t.timeoutMs = 1500;
         },
         Outcome::TimedOut},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        up::Target t = target();
        c.change(t);
        const QString name = uniqueName();
        made_ << name;
        const auto direct = up::uploadFile(t, localFile(name, "data\n"), name);
        EXPECT_EQ(direct.outcome, c.outcome) << direct.message.toStdString() << "\n"
                                             << direct.tool.text().toStdString();
        EXPECT_FALSE(direct.message.isEmpty());
        EXPECT_FALSE(direct.message.contains(server().password));
        EXPECT_FALSE(QFileInfo::exists(remote(name)));

        const auto report = up::autosend(t, [&](QString *) { return localFile(name, "export\n"); });
        EXPECT_FALSE(report.ok());
        EXPECT_EQ(report.upload.outcome, c.outcome);
        EXPECT_TRUE(report.keptLocal);
        EXPECT_TRUE(QFileInfo::exists(home.file(name)));
        EXPECT_FALSE(QFileInfo::exists(remote(name)));
    }
}

TEST_F(UploadToSshd, UnsafeNamesNeverReachTheTools) {
    struct Case {
        const char *what;
        std::function<void(up::Target &)> change;
        QString remoteName;
    };
    const Case cases[] = {
        {"option as server", [](up::Target &t) { t.server = "-oProxyCommand=touch /tmp/x"; }, "a.cdat"},
        {"path as server", [](up::Target &t) { t.server = "127.0.0.1/../x"; }, "a.cdat"},
        {"empty server", [](up::Target &t) { t.server = ""; }, "a.cdat"},
        {"option as user", [](up::Target &t) { t.account.user = "-P"; }, "a.cdat"},
        {"user with host", [](up::Target &t) { t.account.user = "root@127.0.0.1"; }, "a.cdat"},
        {"user with space", [](up::Target &t) { t.account.user = "a b"; }, "a.cdat"},
        {"user as path", [](up::Target &t) { t.account.user = "../root"; }, "a.cdat"},
        {"remote path up", [](up::Target &) {}, "../escaped.cdat"},
        {"remote absolute path", [](up::Target &) {}, "/tmp/escaped.cdat"},
        {"remote option", [](up::Target &) {}, "-r"},
        {"host key as option", [](up::Target &t) { t.hostKeys = {"-v"}; }, "a.cdat"},
    };
    vesk::setSetting("upload/pscp", "/nonexistent/pscp"); // were a tool started, the outcome would say so
    for (const auto &c : cases) {
        up::Target t = target();
        c.change(t);
        const auto r = up::uploadFile(t, localFile("a.cdat", "x"), c.remoteName);
        EXPECT_EQ(r.outcome, Outcome::InvalidTarget) << c.what << ": " << r.message.toStdString();
        EXPECT_FALSE(r.tool.started) << c.what;
    }
    const auto missing = up::uploadFile(target(), localFile("a.cdat", "x"), "a.cdat");
    EXPECT_EQ(missing.outcome, Outcome::ToolMissing);
}
