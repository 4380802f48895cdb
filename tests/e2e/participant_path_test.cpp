// A participant's path through the real forms: signed in, the hub shown, a task
// launched from "Click when Ready", its run stored, the thanks form back to the
// hub, the hub closed, and the export uploaded to the SSH test server and decoded.
#include "app/settings.h"
#include "app/toolrunner.h"
#include "curriculum/cdatcipher.h"
#include "curriculum/cdatexport.h"
#include "curriculum/exportupload.h"
#include "curriculum/hubfixture.h"
#include "data/runrecord.h"
#include "support/sshserver.h"
#include "tasks/attention/posform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <unistd.h>

using namespace vesk;
using vesk::test::HubTest;

namespace {

using vesk::test::SshServer;
// Returns the shared test SSH server; a non-empty error field means it cannot be used.
SshServer loadServer() {
    return vesk::test::sshServer();
}

class ParticipantPath : public HubTest {
  protected:
    void SetUp() override {
        HubTest::SetUp();
        server = loadServer();
        // A server error skips the test for a non-root user but fails it when running as root, so
        // a root run cannot pass by skipping.
        if (!server.error.isEmpty()) {
            if (geteuid() != 0) GTEST_SKIP() << server.error.toStdString();
            FAIL() << server.error.toStdString();
        }
        // Points the upload settings at this server's port and host key, with a 30-second timeout,
        // before any test closes the hub.
        setSetting("upload/port", server.port);
        setSetting("upload/hostkey", server.hostKey);
        setSetting("upload/timeoutseconds", 30);
    }
    SshServer server;
};

} // namespace

TEST_F(ParticipantPath, TaskRunThanksCloseUploadAndDecode) {
    // A definition with the upload account, and a participant whose study order runs it.
    addDefinition("POSA", {{"cserver1", "127.0.0.1"},
                           {"username1", server.user},
                           {"password1", server.password},
                           {"debrief", "Thank you, that was the game."}});
    // 40000000 plus the process id modulo 10000000 stays within 40000000 to 49999999; for example,
    // pid 123456 gives 40123456, so concurrent runs with different pids below that modulus get
    // different participants.
    const int sid = 40000000 + int(getpid() % 10000000);
    addParticipant(sid, "XYZ", 0, {{"studyord1", 3001}, {"password", db::hashPassword("pw1")}});
    // Hidden here so that its reappearance after the hub closes proves the close returned to
    // sign-in.
    static_cast<QWidget *>(Signin)->hide();

    lessons->show();
    // Ready must show the task form and hide the hub, with POSA chosen from study order 3001.
    lessons->ReadyB->click();
    QWidget *task = static_cast<QWidget *>(posForm);
    ASSERT_TRUE(task->isVisible());
    EXPECT_FALSE(lessons->isVisible());
    EXPECT_EQ(Definition().name(), "POSA");
    EXPECT_EQ(Signin->PROGt->text(), "3001");

    // The task stores its run as every task does, then hands over to the thanks form.
    lessons->cusession = 30011;
    {
        // Scoped so the run is finished before the hub exports; its two trials must come back as
        // the first two lines of the decoded upload.
        db::RunRecord run;
        ASSERT_TRUE(run.begin());
        ASSERT_TRUE(run.addTrial("1,POSA,left,312"));
        ASSERT_TRUE(run.addTrial("2,POSA,right,287"));
        ASSERT_TRUE(run.finish());
    }
    // The test swaps the task for the thanks form itself; the label must show the definition's
    // debrief text.
    task->hide();
    Thanks->show();
    EXPECT_EQ(Thanks->Label1->text(), "Thank you, that was the game.");
    Thanks->ContinueB->click();
    EXPECT_TRUE(lessons->isVisible());
    EXPECT_FALSE(Thanks->isVisible());

    // Closing the hub exports, uploads and returns to the sign-in form.
    lessons->connectionTest = [] { return true; };
    // The close exports and uploads before returning, so the sign-in form, the file name and the
    // server copy can all be checked right after it.
    lessons->close();
    EXPECT_TRUE(static_cast<QWidget *>(Signin)->isVisible());
    EXPECT_FALSE(lessons->isVisible());
    const QString name = lessons->tempfilename;
    ASSERT_TRUE(name.startsWith(QString::number(sid) + "XYZ_")) << name.toStdString();
    // A successful upload removes the local copy, shows no "kept safely" notice and leaves the
    // queue empty.
    EXPECT_FALSE(QFileInfo::exists(home.file(name))) << "the local copy goes once the upload succeeded";
    for (const QString &t : dialogs.texts())
        EXPECT_FALSE(t.contains("kept safely")) << t.toStdString();
    EXPECT_EQ(upload::queueState().waiting, 0);

    const QString uploaded = QDir(server.home).filePath(name);
    QFile f(uploaded);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << uploaded.toStdString();
    QString error;
    const QStringList lines =
        cdat::decryptToText(f.readAll(), cdat::exportPassphrase(), &error).split("\r\n");
    // decryptToText reports a failure through error rather than through the returned text.
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    // Four lines split on CRLF: two trials, the REGS marker and the registration line; a trailing
    // CRLF would add a fifth, empty element.
    ASSERT_EQ(lines.size(), 4) << lines.join("|").toStdString();
    EXPECT_EQ(lines[0], "1,POSA,left,312");
    EXPECT_EQ(lines[1], "2,POSA,right,287");
    EXPECT_EQ(lines[2], "REGS");
    // The registration line is enciphered again with the line key, inside the file-level
    // encryption.
    const QString regsLine = cdat::DecryptStr(lines[3], cdat::lineKey());
    // The id is written with two decimals, so sid 40123456 appears as 40123456.00.
    EXPECT_TRUE(regsLine.startsWith(QString("3,regs,%1.00,XYZ,").arg(sid))) << regsLine.toStdString();
    EXPECT_FALSE(regsLine.contains("argon")) << "no password hash leaves the machine";
    QFile::remove(uploaded);
}

// The server refuses the wrong password, so the export must stay in the upload queue, and the
// participant must be told without the password being echoed.
TEST_F(ParticipantPath, RejectedLoginKeepsTheExportAndTellsTheParticipant) {
    addDefinition("POSA",
                  {{"cserver1", "127.0.0.1"}, {"username1", server.user}, {"password1", "wrong-password"}});
    addParticipant(12345678, "ABC", 3001);
    lessons->show();
    // Confirms the hub resolved POSA, whose upload account is the one the server rejects.
    ASSERT_TRUE(findDefinition("POSA"));
    lessons->connectionTest = [] { return true; };
    lessons->close();
    const QString name = lessons->tempfilename;
    EXPECT_TRUE(QFileInfo::exists(QDir(upload::queueDir()).filePath(name)))
        << "the export waits in the queue";
    EXPECT_FALSE(QFileInfo::exists(QDir(server.home).filePath(name)));
    const QString said = dialogs.texts().join("\n");
    EXPECT_TRUE(said.contains("did not accept the connection")) << said.toStdString();
    EXPECT_TRUE(said.contains("kept safely on this computer")) << said.toStdString();
    EXPECT_FALSE(said.contains("wrong-password")) << said.toStdString();
    EXPECT_TRUE(static_cast<QWidget *>(Signin)->isVisible());
}
