/*
 * Tests the upload module. Pure checks cover the programme-number grouping, how accounts, host
 * keys, ports and transfer-tool paths come from settings, and the online check. The rest are real
 * transfers against a local OpenSSH server. The UploadToSshd fixture builds targets for that
 * server's shell and sftp-only accounts and writes local files under the test home. Its TearDown
 * deletes every name in made_ from both remote homes, so each test must record what it uploads.
 * Queue tests go through autosend, whose callback writes the export, and inspect the result with
 * queueState, queuedFiles, queueDir and sentDir. The final tests rerun this executable so that
 * UploadChild.ClosesTowardsASilentServer runs in a child process that is killed or signalled
 * mid-transfer.
 */
#include "curriculum/exportupload.h"

#include "app/settings.h"
#include "app/startup.h"
#include "app/toolrunner.h"
#include "curriculum/cdatcipher.h"
#include "curriculum/cdatexport.h"
#include "support/sshserver.h"
#include "support/testhome.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace up = vesk::upload;
using up::Outcome;

// Each row pairs a programme number with its expected group, with the numbers on both sides of
// each range. For example, 169 and 179 expect 0 while 170, 174 and 178 expect 1; zero and a
// negative number expect group 0.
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
    // The programme number goes into the failure message, so a failing row names itself.
    for (const auto &c : cases)
        EXPECT_EQ(up::programmeGroup(c.programme), c.group) << c.programme;
}

// No members of its own; its home member, used for file paths below, comes from
// vesk::test::HomeTest.
class UploadSettings : public vesk::test::HomeTest {};

TEST_F(UploadSettings, AccountsComeFromTheSettingsOrTheDefinition) {
    const up::Account definition{"defuser", "defpass"};
    // Programme 12 expects group 0, which takes the definition's account as given.
    EXPECT_EQ(up::accountFor(12, definition).user, "defuser");
    EXPECT_EQ(up::accountFor(12, definition).password, "defpass");
    // Before any setting exists, group 4 (programme 3023) still gets a built-in user name rather
    // than the definition's.
    EXPECT_EQ(up::accountFor(3023, definition).user, "veskgroup4");
    // Once group 4 has both keys set, they replace the built-in name and the definition; group 3
    // (3006) is unaffected.
    vesk::setSetting("upload/group4/user", "site4");
    vesk::setSetting("upload/group4/password", "site4-secret");
    const auto a = up::accountFor(3023, definition);
    EXPECT_EQ(a.user, "site4");
    EXPECT_EQ(a.password, "site4-secret");
    EXPECT_EQ(up::accountFor(3006, definition).user, "veskgroup3");

    // Host keys: the server's own setting wins over the general one.
    EXPECT_TRUE(up::targetFor("files.example.org", a).hostKeys.isEmpty());
    // A general key plus a per-server value holding two keys separated by a space, which is split
    // into a two-element list.
    vesk::setSetting("upload/hostkey", "SHA256:general");
    vesk::setSetting("upload/hostkey/files.example.org", "SHA256:one SHA256:two");
    vesk::setSetting("upload/port", 2222);
    // The server name is given with surrounding spaces and is expected back trimmed, and still
    // matches its per-server key.
    const auto t = up::targetFor(" files.example.org ", a);
    EXPECT_EQ(t.server, "files.example.org");
    EXPECT_EQ(t.hostKeys, QStringList({"SHA256:one", "SHA256:two"}));
    EXPECT_EQ(t.port, 2222);
    // A server without its own key setting falls back to the general one.
    EXPECT_EQ(up::targetFor("other.example.org", a).hostKeys, QStringList{"SHA256:general"});
}

TEST(ConnectionTest, OnlineOnlyWithARunningInterfaceBeyondTheLoopback) {
    const QHostAddress lan("192.168.1.20"), loop("127.0.0.1"), linkLocal("fe80::1"), v6("2001:db8::5");
    struct Case {
        const char *what;
        QList<up::InterfaceState> interfaces;
        bool online;
    };
    // Each interface is three flags and its addresses. Only rows where the first two flags are
    // set, the third is clear and some address is neither loopback nor link-local are expected
    // online.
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
// The shared description of the test server; a non-empty error means it could not be provided.
const SshServer &server() {
    return vesk::test::sshServer();
}

class UploadToSshd : public vesk::test::HomeTest {
  protected:
    void SetUp() override {
        // Without the server, a non-root run is skipped, but a run as root is reported as a
        // failure.
        if (!server().error.isEmpty()) {
            if (geteuid() != 0) GTEST_SKIP() << server().error.toStdString();
            FAIL() << server().error.toStdString();
        }
    }
    // A target for the shell account, with the server's own host key pinned and a 20 s limit.
    up::Target target() const {
        up::Target t;
        t.server = "127.0.0.1";
        t.port = server().port;
        t.account = {server().user, server().password};
        t.hostKeys = {server().hostKey};
        t.timeoutMs = 20000;
        return t;
    }
    // The account as many study servers give it: sftp only, no shell, no command.
    up::Target sftpOnlyTarget() const {
        // Same host, port and key as target(), but with the sftp-only credentials.
        up::Target t = target();
        t.account = {server().sftpUser, server().sftpPassword};
        return t;
    }
    // A unique name so parallel test processes never meet on the server.
    static QString uniqueName(const QString &suffix = ".cdat") {
        // Id128 gives 32 hex digits without braces, and 12 are kept, so a name looks like "T" plus
        // 12 hex digits plus the suffix.
        return "T" + QUuid::createUuid().toString(QUuid::Id128).left(12) + suffix;
    }
    // The path where a file uploaded under name lands for the shell account; sftpRemote does the
    // same for the sftp-only account.
    QString remote(const QString &name) const { return QDir(server().home).filePath(name); }
    QString sftpRemote(const QString &name) const { return QDir(server().sftpHome).filePath(name); }
    // Overwrites any earlier file of the same name in the test home and returns its path.
    QString localFile(const QString &name, const QByteArray &content) const {
        const QString path = home.file(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }
    void TearDown() override {
        // Each name is removed from both homes, because a test may use either account; removing a
        // file that isn't there is harmless for QFile::remove.
        for (const QString &n : made_) {
            QFile::remove(remote(n));
            QFile::remove(sftpRemote(n));
        }
    }
    // Remote names to delete in TearDown.
    QStringList made_;
};

} // namespace

TEST_F(UploadToSshd, FileLandsInTheAccountHomeUnderItsNameAndComesBack) {
    const QString name = uniqueName();
    made_ << name;
    // Encrypted content, so the byte-for-byte comparisons below check that the transfer passed
    // binary data unchanged in both directions.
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

    // A plain shell login on this account is expected to succeed, unlike the sftp-only account
    // tested further down.
    const auto login = up::runRemote(target(), {"exit"});
    EXPECT_TRUE(login.ok()) << login.message.toStdString();
}

TEST_F(UploadToSshd, WildcardDownloadFetchesEveryMatchingFile) {
    // An empty suffix, so the two exports are prefix_a.cdat and prefix_b.cdat.
    const QString prefix = uniqueName("");
    const QStringList names{prefix + "_a.cdat", prefix + "_b.cdat"};
    for (const QString &n : names) {
        made_ << n;
        ASSERT_TRUE(up::uploadFile(target(), localFile(n, n.toUtf8()), n).ok());
    }
    // A file with the same prefix but another extension, which the wildcard must not fetch.
    made_ << prefix + "_c.txt";
    ASSERT_TRUE(up::uploadFile(target(), localFile(prefix + "_c.txt", "other"), prefix + "_c.txt").ok());

    QDir into(home.file("fetched"));
    ASSERT_TRUE(into.mkpath("."));
    // Here the destination is a directory, and the remote name is a shell-style pattern.
    const auto r = up::downloadFile(target(), prefix + "*.cdat", into.path());
    ASSERT_TRUE(r.ok()) << r.message.toStdString();
    // A sorted listing equal to names shows both matches arrived and the .txt did not.
    EXPECT_EQ(into.entryList(QDir::Files, QDir::Name), names);
    for (const QString &n : names) {
        QFile f(into.filePath(n));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), n.toUtf8());
    }
}

TEST_F(UploadToSshd, AutosendConfirmsTheServerCopyAndKeepsTheFileAsSent) {
    const QDateTime now = QDateTime::currentDateTime();
    QString written;
    // The callback writes the export, passes any error out through the pointer and returns the
    // export's path.
    const auto report = up::autosend(target(), [&](QString *error) {
        const auto w = vesk::cdat::writeExportUtf8("REGS", "31", uniqueName(""), now, home.path());
        *error = w.error;
        written = w.fileName;
        return w.path;
    });
    // written is set inside the callback, so it is known only after autosend returns.
    made_ << written;
    ASSERT_TRUE(report.ok()) << up::experimenterDetails(report).toStdString();
    EXPECT_EQ(report.queue.sent, 1);
    EXPECT_EQ(up::queueState().waiting, 0);
    // After a confirmed send, the export has left the home and a copy stays in sentDir.
    EXPECT_FALSE(QFileInfo::exists(home.file(written)));
    EXPECT_TRUE(QFileInfo::exists(QDir(up::sentDir()).filePath(written))); // kept: the default retention
    QFile landed(remote(written));
    ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
    QString error;
    EXPECT_EQ(vesk::cdat::decryptToText(landed.readAll(), "gorm", &error), "REGS") << error.toStdString();
    EXPECT_EQ(up::participantMessage(report), "Your data have been sent to the study. Thank you.");

    // A retention in days removes sent files older than it, and only those.
    vesk::setSetting("upload/keepsentdays", 3);
    EXPECT_EQ(up::pruneSent(now.addDays(2)), 0);
    EXPECT_EQ(up::pruneSent(now.addDays(4)), 1);
    EXPECT_TRUE(QDir(up::sentDir()).isEmpty());
}

TEST_F(UploadToSshd, AFailedUploadWaitsInTheQueueAndGoesAtTheNextClose) {
    // Listening and then closing gives a local port where connections are refused.
    QTcpServer probe; // a port where the server is not (any more)
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    up::Target stopped = target();
    stopped.port = probe.serverPort();
    probe.close();

    QStringList names;
    // Each call writes a new uniquely named export whose content is its own name plus a newline,
    // then runs autosend towards t.
    const auto closeHub = [&](const up::Target &t) {
        const QString name = uniqueName();
        names << name;
        made_ << name;
        return up::autosend(t, [&](QString *) { return localFile(name, name.toUtf8() + "\n"); });
    };
    for (int i = 0; i < 2; ++i) {
        const auto failed = closeHub(stopped);
        EXPECT_EQ(failed.outcome, up::SendOutcome::Offline);
        EXPECT_EQ(failed.queue.login.outcome, Outcome::Unreachable);
        // Each failed close adds its export to the queue: 1 after the first pass, 2 after the
        // second.
        EXPECT_EQ(up::queueState().waiting, i + 1);
        const QString said = up::participantMessage(failed);
        EXPECT_TRUE(said.contains("could not be reached")) << said.toStdString();
        EXPECT_TRUE(said.contains("kept safely on this computer")) << said.toStdString();
        // The participant's text must not show the host, the tool's name or the tool's raw error.
        EXPECT_FALSE(said.contains("127.0.0.1") || said.contains("pscp") || said.contains("Network error"));
        EXPECT_TRUE(up::experimenterDetails(failed).contains(QString("%1 export").arg(i + 1)));
        // The queue is sent oldest first, so the exports need distinct modification times to keep
        // the order checked below.
        QThread::msleep(20); // distinct modification times
    }
    EXPECT_TRUE(up::waitingSummary(up::queueState()).startsWith("2 exports waiting"));
    EXPECT_EQ(up::queuedFiles().size(), 2);

    // The server is back: this close sends the whole queue, oldest first, each file once.
    const auto sent = closeHub(target());
    ASSERT_TRUE(sent.ok()) << up::experimenterDetails(sent).toStdString();
    // Three files: the two that waited plus this close's own export.
    ASSERT_EQ(sent.queue.files.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sent.queue.files[i].fileName, names[i]);
        QFile landed(remote(names[i]));
        ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
        EXPECT_EQ(landed.readAll(), names[i].toUtf8() + "\n");
    }
    EXPECT_EQ(up::queueState().waiting, 0);
    EXPECT_EQ(QDir(up::sentDir()).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(up::waitingSummary(up::queueState()).isEmpty());
    // Nothing is sent twice: the next close finds an empty queue.
    EXPECT_TRUE(up::sendQueue(target()).files.isEmpty());
}

TEST_F(UploadToSshd, AServerCopyThatDiffersIsNotCountedAsSent) {
    // Both passes check the same comparison; the shell account and the sftp-only account are
    // expected to behave alike.
    for (const bool sftpOnly : {false, true}) {
        SCOPED_TRACE(sftpOnly ? "sftp-only account" : "account with a shell");
        const up::Target t = sftpOnly ? sftpOnlyTarget() : target();
        // This local shadows the fixture's home, hence this->home below.
        const QString home = sftpOnly ? server().sftpHome : server().home;
        // A pscp that copies and then cuts the server's copy short.
        const QString cutting = this->home.file("cutting-pscp");
        {
            QFile f(cutting);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The wrapper runs the real pscp with all arguments and takes the last one. If it
            // contains a colon (the remote side), it truncates that file in the account's home to
            // 5 bytes.
            f.write(QString("#!/bin/sh\npscp \"$@\" || exit $?\nfor a; do last=\"$a\"; done\n"
                            "case \"$last\" in *:*) truncate -s 5 \"%1/${last#*:}\";; esac\n")
                        .arg(home)
                        .toUtf8());
        }
        QFile::setPermissions(cutting,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Plain pscp first, so the upload itself leaves an intact copy.
        vesk::setSetting("upload/pscp", "pscp");
        const QString name = uniqueName();
        made_ << name;
        const QString local = localFile(name, QByteArray(4000, 'x'));
        ASSERT_TRUE(up::uploadFile(t, local, name).ok());
        const auto same = up::confirmRemoteCopy(t, local, name);
        EXPECT_TRUE(same.ok()) << same.message.toStdString() << same.tool.text().toStdString();
        // One byte short of the 4000 sent, so the size alone differs.
        QFile::resize(QDir(home).filePath(name), 3999);
        const auto cut = up::confirmRemoteCopy(t, local, name);
        EXPECT_EQ(cut.outcome, Outcome::Failed);
        EXPECT_TRUE(cut.message.contains("differs")) << cut.message.toStdString();

        // Through the queue: the file stays and the close does not count as sent.
        vesk::setSetting("upload/pscp", cutting);
        const QString queued = uniqueName();
        made_ << queued;
        const auto report = up::autosend(t, [&](QString *) { return localFile(queued, "export\n"); });
        EXPECT_FALSE(report.ok());
        // The transfer itself succeeds, but its confirmation fails, which gives Partly with
        // nothing counted as sent.
        EXPECT_EQ(report.outcome, up::SendOutcome::Partly);
        EXPECT_EQ(report.queue.sent, 0);
        EXPECT_TRUE(up::queuedFiles().contains(QDir(up::queueDir()).filePath(queued)));
        EXPECT_TRUE(QDir(up::sentDir()).entryList(QDir::Files).isEmpty());
        // Clearing the queue keeps this export out of the next pass's autosend.
        QFile::remove(QDir(up::queueDir()).filePath(queued));
    }
}

TEST_F(UploadToSshd, AnSftpOnlyAccountReceivesTheQueueAndConfirmsItWithoutAShell) {
    // The account really is sftp-only: a command is refused.
    const auto shell = up::runRemote(sftpOnlyTarget(), {"exit"});
    ASSERT_FALSE(shell.ok());
    EXPECT_TRUE(shell.tool.text().contains("sftp connections only")) << shell.tool.text().toStdString();

    QStringList names;
    for (int i = 0; i < 2; ++i) {
        names << uniqueName();
        made_ << names.back();
        QString error;
        // enqueue is expected to return a non-empty value for a queued file.
        ASSERT_FALSE(up::enqueue(localFile(names.back(), names.back().toUtf8()), &error).isEmpty());
        QThread::msleep(20);
    }
    const QDateTime now = QDateTime::currentDateTime();
    QString written;
    const auto report = up::autosend(sftpOnlyTarget(), [&](QString *error) {
        const auto w = vesk::cdat::writeExportUtf8("REGS", "31", uniqueName(""), now, home.path());
        *error = w.error;
        written = w.fileName;
        return w.path;
    });
    made_ << written;
    names << written;
    ASSERT_TRUE(report.ok()) << up::experimenterDetails(report).toStdString();
    // Two files enqueued directly plus the export written in this close, all confirmed without a
    // shell.
    EXPECT_EQ(report.queue.sent, 3);
    EXPECT_EQ(up::queueState().waiting, 0);
    for (const QString &n : names)
        EXPECT_TRUE(QFileInfo::exists(sftpRemote(n))) << n.toStdString();
    QFile landed(sftpRemote(written));
    ASSERT_TRUE(landed.open(QIODevice::ReadOnly));
    QString error;
    EXPECT_EQ(vesk::cdat::decryptToText(landed.readAll(), "gorm", &error), "REGS") << error.toStdString();
}

TEST_F(UploadToSshd, AFullServerDiskIsSaidPlainly) {
    // The account's upload folder on a file system with no room (a tiny tmpfs).
    const QString name = "Tfull" + uniqueName("");
    const QString full = sftpRemote(name);
    // The mount point is a folder inside the sftp account's home, so the upload can reach it under
    // name.
    ASSERT_TRUE(QDir().mkpath(full));
    vesk::ToolOptions o;
    o.timeoutMs = 10000;
    const auto mounted =
        vesk::GetDosOutput("mount", {"-t", "tmpfs", "-o", "size=8k,mode=777", "tmpfs", full}, o);
    if (!mounted.succeeded()) {
        QDir(full).removeRecursively();
        GTEST_SKIP() << "no tmpfs could be mounted: " << mounted.text().toStdString();
    }
    // Unmounts and removes the folder whenever the test leaves, including after a failed
    // assertion.
    const auto unmount = qScopeGuard([&] {
        vesk::GetDosOutput("umount", {full}, o);
        QDir(full).removeRecursively();
    });
    const QString file = uniqueName();
    const auto r =
        up::uploadFile(sftpOnlyTarget(), localFile(file, QByteArray(200000, 'x')), name + "/" + file);
    EXPECT_EQ(r.outcome, Outcome::NotStored) << r.tool.text().toStdString();
    EXPECT_TRUE(r.message.contains("disk may be full")) << r.message.toStdString();
}
TEST_F(UploadSettings, TransferToolsHaveOneSetOfNamesAndTheOldOnesAreRead) {
    struct Case {
        const char *what;
        QList<QPair<QString, QString>> settings;
        QString pscp;
    };
    // tools/pscp is the older key and upload/pscp the newer; with neither set the bare name "pscp"
    // is expected.
    const Case cases[] = {
        {"nothing set", {}, "pscp"},
        {"old name", {{"tools/pscp", "/opt/old/pscp"}}, "/opt/old/pscp"},
        {"new name", {{"upload/pscp", "/opt/new/pscp"}}, "/opt/new/pscp"},
        {"both: the new wins",
         {{"tools/pscp", "/opt/old/pscp"}, {"upload/pscp", "/opt/new/pscp"}},
         "/opt/new/pscp"},
    };
    for (const auto &c : cases) {
        // Both groups are cleared for each row, so no row sees another row's settings.
        vesk::settings().remove("tools");
        vesk::settings().remove("upload");
        for (const auto &[key, value] : c.settings)
            vesk::setSetting(key, value);
        EXPECT_EQ(vesk::transferProgram("pscp"), c.pscp) << c.what;
    }
    // The upload itself starts the program the old name gives.
    vesk::settings().remove("upload");
    // Only the old key is set, pointing at a file that does not exist.
    vesk::setSetting("tools/pscp", home.file("no-such-pscp"));
    up::Target t;
    t.server = "127.0.0.1";
    t.account = {"someone", "pw"};
    // A host key is given so the target is not refused for lacking one, and the call gets as far
    // as starting the tool.
    t.hostKeys = {"SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"};
    const auto r = up::uploadFile(t, home.file("x.cdat"), "x.cdat");
    EXPECT_EQ(r.outcome, Outcome::ToolMissing);
    // The missing program is named by the path that the old key gave.
    EXPECT_TRUE(r.message.contains("no-such-pscp")) << r.message.toStdString();
}

TEST_F(UploadSettings, WithoutAServerTheExportWaitsAndTheParticipantIsToldSoPlainly) {
    // An empty server and account leave nothing to send to, so the export is only queued.
    const auto report = up::autosend(up::targetFor("", {"", ""}), [&](QString *) {
        const QString path = home.file("12345678ABC_05-03-18_14_07_09.cdat");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("export\n");
        return path;
    });
    EXPECT_EQ(report.outcome, up::SendOutcome::NotConfigured);
    EXPECT_EQ(up::queueState().waiting, 1);
    EXPECT_EQ(up::participantMessage(report),
              "Your data are kept safely on this computer for the experimenter. Thank you.");
    EXPECT_TRUE(up::experimenterDetails(report).contains("1 export waiting to be sent"));
    // A failed export is said as such; the data stay in the database.
    const auto failed = up::autosend(up::targetFor("", {"", ""}), [](QString *error) {
        *error = "disk full";
        return QString();
    });
    EXPECT_EQ(failed.outcome, up::SendOutcome::ExportFailed);
    EXPECT_TRUE(up::participantMessage(failed).contains("could not be written"));
    EXPECT_TRUE(up::experimenterDetails(failed).contains("disk full"));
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
             // A short limit keeps this case quick; the outcome must be TimedOut rather than
             // Unreachable.
             t.timeoutMs = 1500;
         },
         Outcome::TimedOut},
    };
    // Every failure is tried with both account kinds, and each must give the same outcome.
    for (const bool sftpOnly : {false, true})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (sftpOnly ? ", sftp-only account" : ""));
            up::Target t = sftpOnly ? sftpOnlyTarget() : target();
            c.change(t);
            const QString name = uniqueName();
            made_ << name;
            const auto direct = up::uploadFile(t, localFile(name, "data\n"), name);
            EXPECT_EQ(direct.outcome, c.outcome) << direct.message.toStdString() << "\n"
                                                 << direct.tool.text().toStdString();
            EXPECT_FALSE(direct.message.isEmpty());
            // Neither the direct message nor, below, the participant message may contain the
            // password.
            EXPECT_FALSE(direct.message.contains(t.account.password));
            // A failed attempt must leave no file on either remote home.
            EXPECT_FALSE(QFileInfo::exists(remote(name)) || QFileInfo::exists(sftpRemote(name)));

            // The same name is reused for the export, overwriting the local file with new content;
            // it must end up queued with the same login outcome.
            const auto report = up::autosend(t, [&](QString *) { return localFile(name, "export\n"); });
            EXPECT_FALSE(report.ok());
            EXPECT_EQ(report.queue.login.outcome, c.outcome);
            EXPECT_TRUE(up::queuedFiles().contains(QDir(up::queueDir()).filePath(name)));
            EXPECT_FALSE(QFileInfo::exists(remote(name)) || QFileInfo::exists(sftpRemote(name)));
            EXPECT_FALSE(up::participantMessage(report).contains(t.account.password));
            // Removing it keeps the next case's close from also carrying this file.
            QFile::remove(QDir(up::queueDir()).filePath(name));
        }
}

TEST_F(UploadToSshd, UnsafeNamesNeverReachTheTools) {
    struct Case {
        const char *what;
        std::function<void(up::Target &)> change;
        QString remoteName;
    };
    // Each row changes one field so that a tool could read it as an option, a path or a second
    // host, or so that the remote name leaves the account's home.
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
    // A tool path that does not exist: a row that got past validation would end in ToolMissing,
    // and tool.started is checked as well.
    vesk::setSetting("upload/pscp", "/nonexistent/pscp"); // were a tool started, the outcome would say so
    for (const auto &c : cases) {
        up::Target t = target();
        c.change(t);
        const auto r = up::uploadFile(t, localFile("a.cdat", "x"), c.remoteName);
        EXPECT_EQ(r.outcome, Outcome::InvalidTarget) << c.what << ": " << r.message.toStdString();
        EXPECT_FALSE(r.tool.started) << c.what;
    }
    // Control case: the same setting with a valid target gives ToolMissing, so the rows above were
    // stopped before any tool was started.
    const auto missing = up::uploadFile(target(), localFile("a.cdat", "x"), "a.cdat");
    EXPECT_EQ(missing.outcome, Outcome::ToolMissing);
}

TEST_F(UploadToSshd, EachWaitingExportGoesWithTheAccountItWasMadeFor) {
    // A group-account study: the group's account is sftp-only; the experimenter's
    // own definition has no account at all.
    vesk::setSetting("upload/group4/user", server().sftpUser);
    vesk::setSetting("upload/group4/password", server().sftpPassword);
    const QString forGroup = uniqueName(), forStudy = uniqueName();
    made_ << forGroup << forStudy;
    const auto queueFor = [&](const up::Target &t, const QString &name) {
        // With false as the third argument, autosend is expected to report Offline and leave the
        // export queued.
        const auto r = up::autosend(
            t, [&](QString *) { return localFile(name, name.toUtf8()); }, false);
        ASSERT_EQ(r.outcome, up::SendOutcome::Offline);
        // Distinct modification times make forGroup the older, first queued file.
        QThread::msleep(20);
    };
    queueFor(up::Target{sftpOnlyTarget()}, forGroup);
    queueFor(target(), forStudy);
    // The oldest queued file is recorded with the sftp-only user.
    EXPECT_EQ(up::queuedAccount(up::queuedFiles().first()).user, server().sftpUser);
    // The .account records beside the queued files must contain neither account's password.
    for (const QString &record : QDir(up::queueDir()).entryList({"*.account"})) {
        QFile f(QDir(up::queueDir()).filePath(record));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        EXPECT_FALSE(text.contains(server().sftpPassword.toUtf8()) ||
                     text.contains(server().password.toUtf8()));
    }

    // The experimenter's "Upload data": the definition's account is empty.
    up::Target experimenter = target();
    // With an empty account, only the export whose account comes from the group settings can be
    // sent.
    experimenter.account = {"", ""};
    const auto onlyGroup = up::sendQueue(experimenter);
    EXPECT_EQ(onlyGroup.sent, 1) << onlyGroup.login.message.toStdString();
    EXPECT_TRUE(QFileInfo::exists(sftpRemote(forGroup)));
    EXPECT_FALSE(QFileInfo::exists(remote(forGroup)));
    EXPECT_EQ(up::queuedFiles(),
              QStringList{QDir(up::queueDir()).filePath(forStudy)}); // its password is not known here

    // With the study's account at hand, the other goes to that account, not the group's.
    const auto rest = up::sendQueue(target());
    EXPECT_TRUE(rest.ok()) << rest.login.message.toStdString();
    EXPECT_TRUE(QFileInfo::exists(remote(forStudy)));
    EXPECT_FALSE(QFileInfo::exists(sftpRemote(forStudy)));
    EXPECT_TRUE(QDir(up::queueDir()).entryList(QDir::Files).isEmpty()); // the records went with them
}

namespace {

// The transfer tools (by name) whose parent is pid.
QList<int> toolsOf(qint64 pid) {
    QList<int> found;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const int id = entry.toInt(&number);
        if (!number) continue;
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // The command name sits in parentheses and may contain spaces or ')', so the fields are
        // taken after the last ')'. fields[0] is the state and fields[1] the parent pid.
        const int close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        const QByteArray name = text.mid(text.indexOf('(') + 1, close - text.indexOf('(') - 1);
        if (fields.size() > 1 && fields[1].toLongLong() == pid && (name == "pscp" || name == "plink"))
            found << id;
    }
    return found;
}

// Running, not a zombie waiting for its reaper.
bool alive(int pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2, 1) != "Z";
}

bool waitFor(const std::function<bool()> &condition, int ms) {
    // Polls every 20 ms. The condition is checked before the deadline, so it returns true if the
    // condition holds on the check after the limit.
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

// A second copy of this program closing a hub towards a server that accepts the
// connection and never answers (UploadChild.ClosesTowardsASilentServer).
struct ClosingChild {
    // Both temporary folders are deleted with this object; temp receives the child's temporary
    // files.
    QTemporaryDir home, temp;
    QProcess process;
    QList<int> tools;
    bool start(int port, bool honourTermination) {
        // The VESK_UPLOAD_CHILD_* variables are what the UploadChild test reads: its port, its
        // home and whether to honour termination signals.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VESK_UPLOAD_CHILD_PORT", QString::number(port));
        env.insert("VESK_UPLOAD_CHILD_HOME", home.path());
        env.insert("VESK_UPLOAD_CHILD_TERM", honourTermination ? "1" : "");
        env.insert("TMPDIR", temp.path()); // where a password file would land
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // Runs this same test binary, filtered to the one test that performs the close.
        process.start(QCoreApplication::applicationFilePath(),
                      {"--gtest_filter=UploadChild.ClosesTowardsASilentServer"});
        if (!process.waitForStarted()) return false;
        // Succeeds once at least one pscp or plink child exists, within 20 s, and keeps their pids
        // for the later checks.
        return waitFor([&] { return !(tools = toolsOf(process.processId())).isEmpty(); }, 20000);
    }
    int waiting() const {
        // Counts the exports still waiting in the child's queue folder.
        return QDir(home.filePath("exports/queue")).entryList({"*.cdat"}, QDir::Files).size();
    }
};

} // namespace

TEST(UploadChild, ClosesTowardsASilentServer) {
    const QString port = qEnvironmentVariable("VESK_UPLOAD_CHILD_PORT");
    // In an ordinary run the variable is unset, so the test only does work when ClosingChild
    // starts it.
    if (port.isEmpty()) GTEST_SKIP() << "run by the tests below in a process of its own";
    vesk::setHomeDir(qEnvironmentVariable("VESK_UPLOAD_CHILD_HOME"));
    if (!qEnvironmentVariableIsEmpty("VESK_UPLOAD_CHILD_TERM")) vesk::quitOnTerminationSignals();
    up::Target t;
    t.server = "127.0.0.1";
    t.port = port.toInt();
    t.account = {server().sftpUser, server().sftpPassword};
    t.hostKeys = {server().hostKey};
    // A full-length limit, so the parent can tell an early stop from a timeout.
    t.timeoutMs = 120000; // the default limit
    QElapsedTimer clock;
    const auto report = up::autosend(t, [&](QString *) {
        const QString path = vesk::homePath("12345678ABC_05-03-18_14_07_09.cdat");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("export\n");
        // Started once the export exists, so after= measures the send alone.
        clock.start();
        return path;
    });
    // The parent reads these lines, for example "outcome=stopped waiting=1", from the merged
    // output.
    std::printf("outcome=%s waiting=%d after=%lld ms\n",
                qPrintable(up::outcomeName(report.queue.login.outcome)), report.queue.left.waiting,
                clock.elapsed());
    std::printf("said: %s\n", qPrintable(up::participantMessage(report)));
}

TEST_F(UploadToSshd, KilledDuringATransferLeavesNoToolAndNoPassword) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    ClosingChild child;
    ASSERT_TRUE(child.start(silent.serverPort(), false)) << child.process.readAll().toStdString();
    ::kill(pid_t(child.process.processId()), SIGKILL);
    ASSERT_TRUE(child.process.waitForFinished(10000));
    for (const int tool : child.tools)
        EXPECT_TRUE(waitFor([&] { return !alive(tool); }, 5000)) << "tool " << tool << " outlived VESK";
    // No file left in the temporary folder (where a password file would be) holds the password.
    for (QDirIterator it(child.temp.path(), QDir::Files | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        QFile f(it.next());
        EXPECT_FALSE(f.open(QIODevice::ReadOnly) && f.readAll().contains(server().sftpPassword.toUtf8()))
            << f.fileName().toStdString();
    }
    // The export stays queued for a later close.
    EXPECT_EQ(child.waiting(), 1);
}

TEST_F(UploadToSshd, ATerminationSignalStopsTheTransferAndKeepsTheExportQueued) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    ClosingChild child;
    // This child installs the termination handling before it starts the close.
    ASSERT_TRUE(child.start(silent.serverPort(), true)) << child.process.readAll().toStdString();
    ::kill(pid_t(child.process.processId()), SIGTERM);
    // Far below the transfer's own limit (120 s): ending there would fail here.
    ASSERT_TRUE(child.process.waitForFinished(30000)) << "still waiting for the transfer";
    const QString said = QString::fromUtf8(child.process.readAll());
    // Prints the outcome line up to its end, including the after= time.
    std::printf("%s\n", qPrintable(said.section("outcome=", 1).section('\n', 0, 0))); // how long it took
    // Expects the stopped outcome with the export still waiting, and the participant told it will
    // be sent the next time.
    EXPECT_TRUE(said.contains("outcome=stopped waiting=1")) << said.toStdString();
    EXPECT_TRUE(said.contains("will be sent the next time")) << said.toStdString();
    EXPECT_EQ(child.waiting(), 1);
    // No tool the child started may still be running.
    for (const int tool : child.tools)
        EXPECT_FALSE(alive(tool));
}
