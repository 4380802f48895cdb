// The "See my files" page's transfers against the project's SSH test server
// (scripts/test-services); skipped when that server is not running.
#include "analysis/serverdata.h"
#include "fixtures.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vesk::analysis;

namespace {

// Reads the test server's settings from "<dir>/env", where dir comes from VESK_SSHD_DIR and
// defaults to /tmp/vesk-sshd. If that file cannot be read, present stays false and the tests skip.
struct SshServer {
    QMap<QString, QString> env;
    bool present = false;
    SshServer() {
        const QString dir = qEnvironmentVariable("VESK_SSHD_DIR", QStringLiteral("/tmp/vesk-sshd"));
        QFile f(dir + QStringLiteral("/env"));
        if (!f.open(QIODevice::ReadOnly)) return;
        for (const QByteArray &l : f.readAll().split('\n')) {
            const qsizetype eq = l.indexOf('=');
            // Splits each line at its first '=', so a value may itself contain '='. Lines with no
            // '=', or starting with one, are ignored.
            if (eq > 0) env.insert(QString::fromUtf8(l.left(eq)), QString::fromUtf8(l.mid(eq + 1)));
        }
        // The server counts as running only when a port is listed and the home directory it names
        // is writable.
        present =
            env.contains(QStringLiteral("port")) && QFileInfo(env.value(QStringLiteral("home"))).isWritable();
    }
    ServerAccount account() const {
        ServerAccount a;
        a.server = QStringLiteral("127.0.0.1");
        a.port = env.value(QStringLiteral("port")).toInt();
        a.user = env.value(QStringLiteral("user"));
        // The password is read from the file named by "passwordfile"; trimming drops the file's
        // trailing newline. The host key is taken as listed, for pinning.
        a.password =
            QString::fromUtf8(vesk::test::readFile(env.value(QStringLiteral("passwordfile")))).trimmed();
        a.hostKey = env.value(QStringLiteral("hostkey"));
        return a;
    }
    QString home(const QString &rel) const {
        // Joins rel onto the server-side home directory with a slash.
        return env.value(QStringLiteral("home")) + QLatin1Char('/') + rel;
    }
};

TEST(ServerAccountChecks, UnsafeNamesAndMissingKeyStopBeforeAnyTool) {
    struct Case {
        const char *user, *server, *hostKey;
        bool usable;
    } cases[] = {
        {"vesktest", "127.0.0.1", "SHA256:x", true},
        {"../etc", "127.0.0.1", "SHA256:x", false},
        {"a b", "127.0.0.1", "SHA256:x", false},
        {"-oProxyCommand=x", "127.0.0.1", "SHA256:x", false},
        {"vesktest", "-oProxyCommand=x", "SHA256:x", false},
        {"vesktest", "host;rm", "SHA256:x", false},
        {"vesktest", "127.0.0.1", "", false},
    };
    // checkAccount returns an empty string for a usable account. Only the first case passes. The
    // others carry "..", a space, a leading '-' or ';' in a name, or have no host key.
    for (const Case &c : cases) {
        ServerAccount a{QString::fromLatin1(c.server), 22, QString::fromLatin1(c.user), QStringLiteral("pw"),
                        QString::fromLatin1(c.hostKey)};
        EXPECT_EQ(checkAccount(a).isEmpty(), c.usable) << c.user << " " << c.server;
    }
    QTemporaryDir work;
    ServerData data({QStringLiteral("127.0.0.1"), 22, QStringLiteral("../x"), QStringLiteral("pw"),
                     QStringLiteral("SHA256:x")},
                    work.path());
    // The account check runs before any tool: the fetch never starts, and the error names the user
    // name.
    const ToolRun r = data.fetch(QStringLiteral("a.txt"));
    EXPECT_FALSE(r.started);
    EXPECT_TRUE(r.error.contains(QStringLiteral("user name")));
}

TEST(ServerData, FetchesTablesWithThePinnedKeyAndRefusesAnotherKey) {
    SshServer ssh;
    if (!ssh.present) GTEST_SKIP() << "SSH test server not running (scripts/test-services)";
    // Places a three-row table where the Levels item is fetched from. Two rows belong to
    // 99991111XXX and one to 12345678ABC.
    QDir().mkpath(ssh.home(QStringLiteral("cgm/cgm_tables")));
    const QByteArray table = "Num, bcode, ccodes, date, fsid, level, Total Trials\n"
                             "1,99991111XXX,c1,05/03/2018,f1,31,400\n"
                             "2,12345678ABC,c2,05/03/2018,f2,12,100\n"
                             "3,99991111XXX,c3,06/03/2018,f3,33,640\n";
    vesk::test::writeFile(ssh.home(QStringLiteral("cgm/cgm_tables/bcode_cgm_fsid_all.txt")), table);

    QTemporaryDir work;
    ServerData data(ssh.account(), work.path(), 60000);
    // The table is copied into the work folder unchanged and shown on the TrainingLevel page.
    const ServerOutcome levels = data.get(ServerItem::Levels);
    ASSERT_TRUE(levels.ok) << qPrintable(levels.results.join(QLatin1Char('\n')));
    EXPECT_EQ(levels.page, ServerPage::TrainingLevel);
    EXPECT_TRUE(levels.pageText.endsWith(QString::fromUtf8(table)));
    EXPECT_EQ(vesk::test::readFile(work.filePath(QStringLiteral("bcode_cgm_fsid_all.txt"))), table);

    const ServerOutcome found = data.findParticipant(QStringLiteral("99991111XXX"));
    ASSERT_TRUE(found.ok);
    const qsizetype start = found.results.indexOf(QStringLiteral("Getting data for code: 99991111XXX"));
    ASSERT_GE(start, 0);
    // Only the header and rows 1 and 3 remain. Row 2, for 12345678ABC, is dropped, and the lines
    // are framed by the "Getting data" and "Complete data" messages.
    EXPECT_EQ(found.results.mid(start + 1),
              (QStringList{"Num, bcode, ccodes, date, fsid, level, Total Trials",
                           "1,99991111XXX,c1,05/03/2018,f1,31,400", "3,99991111XXX,c3,06/03/2018,f3,33,640",
                           "Complete data for code: 99991111XXX"}));

    // A server showing another key than the pinned one gets nothing.
    ServerAccount wrongKey = ssh.account();
    // Any fingerprint other than the server's makes the transfer stop. Nothing is written, and the
    // message mentions the host key.
    wrongKey.hostKey = QStringLiteral("SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    QTemporaryDir work2;
    ServerData refused(wrongKey, work2.path(), 60000);
    const ServerOutcome none = refused.get(ServerItem::Levels);
    EXPECT_FALSE(none.ok);
    EXPECT_FALSE(QFileInfo::exists(work2.filePath(QStringLiteral("bcode_cgm_fsid_all.txt"))));
    EXPECT_TRUE(none.results.join(QLatin1Char(' ')).contains(QStringLiteral("host key"), Qt::CaseInsensitive))
        << qPrintable(none.results.join(QLatin1Char('\n')));
}

TEST(ServerData, WildcardCopyOfExportsAndTimeLimit) {
    SshServer ssh;
    if (!ssh.present) GTEST_SKIP() << "SSH test server not running (scripts/test-services)";
    vesk::test::writeFile(ssh.home(QStringLiteral("analysis_a.cdat")), "one");
    vesk::test::writeFile(ssh.home(QStringLiteral("analysis_b.cdat")), "two");
    QTemporaryDir work;
    ServerData data(ssh.account(), work.path(), 60000);
    // The remote files are removed right after the copy and before any assertion, so a failure
    // cannot leave them behind for later runs.
    const ServerOutcome all = data.get(ServerItem::AllCdats);
    QFile::remove(ssh.home(QStringLiteral("analysis_a.cdat")));
    QFile::remove(ssh.home(QStringLiteral("analysis_b.cdat")));
    ASSERT_TRUE(all.ok) << qPrintable(all.results.join(QLatin1Char('\n')));
    EXPECT_EQ(vesk::test::readFile(work.filePath(QStringLiteral("analysis_b.cdat"))), QByteArray("two"));

    // A limit of 200 runs out before "sleep 5" ends. The run must then report that it timed out
    // and not count as a success.
    const ToolRun slow = runTool(QStringLiteral("sleep"), {QStringLiteral("5")}, 200, work.path());
    EXPECT_TRUE(slow.timedOut);
    EXPECT_FALSE(slow.succeeded());
}

} // namespace
