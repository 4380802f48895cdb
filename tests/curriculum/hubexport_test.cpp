// The hub's export of the study database, its upload on closing and its file tools.
#include "app/session.h"
#include "app/settings.h"
#include "app/toolrunner.h"
#include "curriculum/cdatcipher.h"
#include "curriculum/cdatexport.h"
#include "curriculum/exportupload.h"
#include "curriculum/hublogic.h"
#include "curriculum/studyexport.h"
#include "hubfixture.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextEdit>
#include <QThread>
#include <QUuid>
#include <unistd.h>

using namespace vesk;
using vesk::test::HubTest;

namespace {

// Reads the whole file and deciphers it with the export pass phrase, then splits the text on CRLF.
// Failures are reported with EXPECT rather than ASSERT because gtest's ASSERT macros only work in
// functions returning void. After such a failure, the caller's own line checks fail on whatever
// text came back.
QStringList decodeExport(const QString &path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    QString error;
    const QString text = cdat::decryptToText(f.readAll(), cdat::exportPassphrase(), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return text.split("\r\n");
}

// Returns bare file names, not paths, of the *.cdat files directly in the folder. The tests use it
// to check whether an export was left there.
QStringList cdatFiles(const QString &dir) {
    return QDir(dir).entryList({"*.cdat"}, QDir::Files);
}

} // namespace

// The export still takes its file name from the signed-in session, "12345678ABC_", even though
// that participant's row has been removed again.
TEST_F(HubTest, ExportOfAnEmptyStudyIsTheRegsLineOnly) {
    addParticipant(12345678, "ABC", 105);
    // Remove the participant again: only the two reserved rows stay.
    ASSERT_TRUE(regs().remove());
    ASSERT_TRUE(lessons->newupload());
    EXPECT_TRUE(lessons->tempfilename.startsWith("12345678ABC_"));
    // No study table adds a line, and the reserved regs rows are never exported, so only the REGS
    // header is left.
    EXPECT_EQ(decodeExport(home.file(lessons->tempfilename)), QStringList{"REGS"});
}

// Seeds one row in each of three study tables and adds two participants. The export is then
// expected to have seven CRLF lines: the table lines first, then REGS, then one enciphered line
// per participant.
TEST_F(HubTest, ExportWalksTheStudyTablesInOrder) {
    addParticipant(12345678, "ABC", 105, {{"password", "secret-hash"}, {"userwhere", 2}});
    addParticipant(12345679, "ABC", 3003);
    db::Dataset &assess = *DBform->ABSTable2;
    ASSERT_TRUE(assess.open());
    ASSERT_TRUE(assess.append());
    // The faces value holds its own CRLF, so when the export is split it becomes two separate
    // lines, "1,POSA,310" and "2,POSA,295".
    assess.fieldByName("faces").setString("1,POSA,310\r\n2,POSA,295\r\n");
    ASSERT_TRUE(assess.post());
    db::Dataset &vidrate = *DBform->ABSTable15;
    ASSERT_TRUE(vidrate.open());
    ASSERT_TRUE(vidrate.append());
    vidrate.fieldByName("sid").setInteger(12345678);
    vidrate.fieldByName("whyrec").setString("fun, short");
    // Worked example: 5 March 2018 at 14:07:09 must come out as "05-03-2018 14_07_09", day first,
    // with underscores in the time.
    vidrate.fieldByName("tdate").setDateTime(QDateTime(QDate(2018, 3, 5), QTime(14, 7, 9)));
    ASSERT_TRUE(vidrate.post());
    db::Dataset &summary = *DBform->ABSTable16;
    ASSERT_TRUE(summary.open());
    ASSERT_TRUE(summary.append());
    summary.fieldByName("sid").setInteger(12345678);
    // Float columns are written with two decimals, so an accuracy of 3 appears as 3.00 while the
    // integer level stays 3.
    summary.fieldByName("accuracy").setFloat(3);
    summary.fieldByName("level").setInteger(3);
    ASSERT_TRUE(summary.post());

    ASSERT_TRUE(lessons->newupload());
    const QStringList lines = decodeExport(home.file(lessons->tempfilename));
    // On a size mismatch, all lines joined with "|" are printed so the unexpected content can be
    // seen.
    ASSERT_EQ(lines.size(), 7) << lines.join("|").toStdString();
    EXPECT_EQ(lines[0], "1,POSA,310");
    EXPECT_EQ(lines[1], "2,POSA,295");
    // vidrate: id, sid, the date with "-" and "_", the comma of whyrec kept; null edate leaves no trace.
    EXPECT_TRUE(lines[2].startsWith("1,assess,1,12345678,05-03-2018 14_07_09,")) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(",fun, short,")) << lines[2].toStdString();
    EXPECT_FALSE(lines[2].contains(",,")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("1,anssummary,")) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].contains(",3,3.00,")) << lines[3].toStdString();
    EXPECT_EQ(lines[4], "REGS");
    // The reserved rows stay on the machine; the password leaves only its comma.
    const QString first = cdat::DecryptStr(lines[5], cdat::lineKey());
    // "sid" of "regs" is a float column: two decimals.
    EXPECT_TRUE(first.startsWith("3,regs,12345678.00,ABC,")) << first.toStdString();
    EXPECT_FALSE(first.contains("secret")) << first.toStdString();
    // user12345678 is the username the fixture writes, and the empty field right after it is all
    // that remains of the password.
    EXPECT_TRUE(first.contains(",user12345678,,")) << first.toStdString();
    // The second participant gets its own enciphered line, and its sid is also shown as a float.
    EXPECT_TRUE(cdat::DecryptStr(lines[6], cdat::lineKey()).startsWith("4,regs,12345679.00,"));
    // The hub shows the same export text in RichEdit2, joined with LF, with the regs lines still
    // enciphered.
    EXPECT_EQ(lessons->RichEdit2->toPlainText(), lines.join("\n"));
    // The dataset the task forms use is left where it was.
    EXPECT_EQ(assess.recNo(), 1);
}

TEST_F(HubTest, ClosingOfflineKeepsTheExportInTheQueueWithTheMessage) {
    // With a server and a pinned host key set, only the failed connection test stands between the
    // export and an upload.
    addDefinition("dotp", {{"cserver1", "127.0.0.1"}, {"username1", "nobody"}, {"password1", "x"}});
    addParticipant(12345678, "ABC", 105);
    ASSERT_TRUE(findDefinition("dotp"));
    setSetting("upload/hostkey", "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    lessons->show();
    // Replacing connectionTest makes the hub believe there is no internet, so closing falls back
    // to the queue without opening any socket.
    lessons->connectionTest = [] { return false; };
    lessons->close();
    const QString said = dialogs.texts().join("\n");
    EXPECT_TRUE(said.contains("Internet is not Connected.  Please try sending data later"))
        << said.toStdString();
    EXPECT_TRUE(said.contains("kept safely on this computer")) << said.toStdString();
    EXPECT_TRUE(cdatFiles(home.path()).isEmpty()); // not loose in the program folder
    // The export moves into the upload queue. queuedFiles returns full paths, which decodeExport
    // can open directly.
    ASSERT_EQ(upload::queueState().waiting, 1);
    const QStringList lines = decodeExport(upload::queuedFiles().first());
    // One participant gives two lines: the REGS header and that participant's enciphered row.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "REGS"); // and the participant's enciphered line
    // Closing hides the hub and returns to the sign-in form even though nothing was sent.
    EXPECT_FALSE(lessons->isVisible());
    EXPECT_TRUE(static_cast<QWidget *>(Signin)->isVisible());
}

TEST_F(HubTest, ClosingWithoutAServerTellsTheParticipantPlainly) {
    // The demo study: no server in the definitions nor in the settings.
    addParticipant(12345678, "ABC", 105);
    // Closes the hub twice to show that each close adds a new export to the queue instead of
    // replacing the first one.
    for (int close = 1; close <= 2; ++close) {
        if (close > 1) QThread::msleep(1100); // exports of one second share their name
        // Clearing the scripted dialogs each round means last() and the "kept safely" count refer
        // to this close only.
        dialogs.clear();
        lessons->show();
        lessons->connectionTest = [] { return true; };
        lessons->close();
        // One plain message at the close (showing the hub may say other things first).
        ASSERT_FALSE(dialogs.texts().isEmpty());
        EXPECT_EQ(dialogs.texts().last(),
                  "Your data are kept safely on this computer for the experimenter. Thank you.");
        EXPECT_EQ(dialogs.texts().filter("kept safely").size(), 1);
        // The waiting count follows the loop, 1 after the first close and 2 after the second.
        EXPECT_EQ(upload::queueState().waiting, close);
    }
    // The experimenter finds what waits in the log.
    QFile log(upload::uploadLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log uses the plural for a count of 2; the singular "1 export" is checked in the next
    // test.
    EXPECT_TRUE(log.readAll().contains("2 exports waiting to be sent"));
}

TEST_F(HubTest, TheExperimentersUploadDataSendsTheQueueAndSaysWhatWaits) {
    addParticipant(12345678, "ABC", 105);
    lessons->show();
    lessons->connectionTest = [] { return true; };
    lessons->close(); // no server: the export waits
    ASSERT_EQ(upload::queueState().waiting, 1);
    // Setting developer in the session makes UploadDataClick act for the experimenter, sending the
    // queue instead of saving a copy. The flag is cleared again straight after, so later steps see
    // the normal session.
    Session experimenter = session();
    experimenter.developer = true;
    setSession(experimenter);
    dialogs.clear();
    lessons->UploadDataClick();
    experimenter.developer = false;
    setSession(experimenter);
    const QString said = dialogs.texts().join("\n");
    EXPECT_TRUE(said.contains("1 export waiting to be sent")) << said.toStdString();
    // The experimenter's tab says the same whenever the hub shows.
    EXPECT_TRUE(lessons->QueueL->text().startsWith("1 export waiting to be sent"))
        << lessons->QueueL->text().toStdString();
    // With no server configured, the send is refused either for the missing host key or because
    // the settings cannot be used. Either message is accepted.
    EXPECT_TRUE(said.contains("no host key") || said.contains("cannot be used")) << said.toStdString();
    // A refused send leaves the export in the queue.
    EXPECT_EQ(upload::queueState().waiting, 1);
}

TEST_F(HubTest, FailedUploadKeepsTheExportAndSaysSo) {
    addDefinition("dotp", {{"cserver1", "127.0.0.1"}, {"username1", "nobody"}, {"password1", "x"}});
    addParticipant(12345678, "ABC", 105);
    ASSERT_TRUE(findDefinition("dotp"));
    // Nothing listens on this port; the pinned key is irrelevant.
    setSetting("upload/port", 9);
    setSetting("upload/hostkey", "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    // The ten-second timeout limits how long the closing procedure can wait on the unreachable
    // port.
    setSetting("upload/timeoutseconds", 10);
    lessons->connectionTest = [] { return true; };
    // runClosingProcedure is called directly, so the hub never needs to be shown.
    lessons->runClosingProcedure();
    const QStringList files = upload::queuedFiles();
    ASSERT_EQ(files.size(), 1);
    // The queued file keeps the name the export was written under.
    EXPECT_EQ(QFileInfo(files[0]).fileName(), QFileInfo(lessons->tempfilename).fileName());
    const QString said = dialogs.texts().join("\n");
    EXPECT_TRUE(said.contains("could not be reached")) << said.toStdString();
    EXPECT_TRUE(said.contains("kept safely on this computer")) << said.toStdString();
    // The participant's message must not reveal the server address or the raw network error; those
    // details go to the upload log only.
    EXPECT_FALSE(said.contains("127.0.0.1") || said.contains("Network error")) << said.toStdString();
    QFile log(upload::uploadLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray details = log.readAll();
    EXPECT_TRUE(details.contains("unreachable")) << details.toStdString();
    // The log records why the send failed but never the name of the password column.
    EXPECT_FALSE(details.contains("password1")) << details.toStdString();
    EXPECT_TRUE(static_cast<QWidget *>(Signin)->isVisible());
}

TEST_F(HubTest, FileCommandsRoundTrip) {
    // "Encrypt a file" then "Decrypt a file" with the file pass phrase.
    const QString plain = home.file("notes.txt");
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("line one\nline two\n");
    }
    // Each pushed answer is consumed by the next dialog the command opens, here the file chooser.
    dialogs.push(ui::Answer::withText(plain));
    lessons->EncryptFileClick();
    // The encrypted copy is written beside the original, with "-encrypted" added to its name.
    const QString enc = plain + "-encrypted";
    ASSERT_TRUE(QFileInfo::exists(enc));
    QFile e(enc);
    ASSERT_TRUE(e.open(QIODevice::ReadOnly));
    EXPECT_FALSE(e.readAll().contains("line one"));
    dialogs.push(ui::Answer::withText(enc));
    lessons->decryptFileCommand();
    // Decrypting adds "-decrypted" to the chosen name, and the bytes must match the original
    // exactly.
    QFile d(enc + "-decrypted");
    ASSERT_TRUE(d.open(QIODevice::ReadOnly));
    EXPECT_EQ(d.readAll(), "line one\nline two\n");

    // "Decrypt and uncompress data" shows an export's inner text; a foreign file is refused.
    addParticipant(12345678, "ABC", 105);
    ASSERT_TRUE(lessons->newupload());
    dialogs.push(ui::Answer::withText(home.file(lessons->tempfilename)));
    // An export chosen here is deciphered and its inner text, including REGS, is shown in Memo1.
    lessons->DecryptUncompressClick();
    EXPECT_TRUE(lessons->Memo1->toPlainText().contains("REGS"));
    dialogs.clear();
    dialogs.push(ui::Answer::withText(plain));
    lessons->Memo1->clear();
    lessons->DecryptUncompressClick();
    EXPECT_TRUE(lessons->Memo1->toPlainText().isEmpty());
    // A plain text file is refused. Since the clear, two dialogs appear: the file prompt and one
    // more, with nothing written to Memo1.
    ASSERT_EQ(dialogs.log().size(), 2u);

    // Save As asks before overwriting; Open loads the text.
    lessons->Memo1->setPlainText("report text");
    const QString saved = home.file("saved.txt");
    // The first Save As goes to a new file, so no overwrite question is asked, and the path
    // becomes the current file name.
    dialogs.push(ui::Answer::withText(saved));
    lessons->FileSaveAsClick();
    EXPECT_EQ(lessons->fileName(), saved);
    lessons->Memo1->setPlainText("changed");
    dialogs.push(ui::Answer::withText(saved));
    // The second Save As to the same path asks before overwriting; answering No must leave "report
    // text" on disk.
    dialogs.push(ui::Answer::no());
    lessons->FileSaveAsClick();
    dialogs.push(ui::Answer::withText(saved));
    // Opening the file again proves the refusal kept the old contents.
    lessons->FileOpenClick();
    EXPECT_EQ(lessons->Memo1->toPlainText(), "report text");
}

TEST_F(HubTest, DecryptDataNeedsTheResearcherNumber) {
    const uint16_t key = cdat::lineKey();
    const QString file = home.file("export.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Builds an export by hand with nine enciphered regs lines. For i = 0 the text is
        // "3,regs,12345673,ABC," and for i = 8 it is "11,regs,123456711,ABC,".
        QStringList lines{"1,POSA,310", "REGS"};
        for (int i = 0; i < 9; ++i)
            lines << cdat::EncryptStr(QString("%1,regs,1234567%1,ABC,").arg(i + 3), key);
        f.write(lines.join("\r\n").toUtf8());
    }
    // The researcher number depends on today's date, so number + 1 is a code that is sure to be
    // wrong.
    const int number = hub::researcherNumber(QDate::currentDate());
    dialogs.push(ui::Answer::withText(QString::number(number + 1)));
    lessons->decryptDataCommand();
    EXPECT_TRUE(dialogs.texts().contains("Incorrect code, click participant to try again"));

    lessons->Memo1->clear();
    // The right code, then OK on the welcome message, then the file to decipher.
    dialogs.push(ui::Answer::withText(QString::number(number)));
    dialogs.push(ui::Answer::ok());
    dialogs.push(ui::Answer::withText(file));
    lessons->decryptDataCommand();
    EXPECT_TRUE(dialogs.texts().contains("Correct code, welcome Reseacher"));
    const QStringList shown = lessons->Memo1->toPlainText().split('\n');
    // Eleven lines are shown: the plain line, REGS and the nine regs lines.
    ASSERT_EQ(shown.size(), 11);
    EXPECT_EQ(shown[1], "REGS");
    EXPECT_EQ(shown[2], cdat::EncryptStr("3,regs,12345673,ABC,", key)); // ninth from the end stays
    // From here to the end, the last eight regs lines come back in plain text.
    EXPECT_EQ(shown[3], "4,regs,12345674,ABC,");
    EXPECT_EQ(shown[10], "11,regs,123456711,ABC,");
}

TEST_F(HubTest, PrintWritesTheAddressAndIntroduction) {
    db::Dataset &vesk = *DBform->ABSTable4;
    ASSERT_TRUE(vesk.open());
    ASSERT_TRUE(vesk.append());
    // The VESK row's info text is what the printed introduction must contain.
    vesk.fieldByName("sid").setInteger(1050);
    vesk.fieldByName("info").setString("Welcome to the study.\nSecond line.");
    ASSERT_TRUE(vesk.post());
    addParticipant(12345678, "ABC", 105);
    lessons->show();
    const QString pdf = home.file("intro.pdf");
    // Given a path, FilePrintClick writes a PDF there instead of going to a printer. The file must
    // begin with the PDF signature "%PDF-".
    ASSERT_TRUE(lessons->FilePrintClick(pdf));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    ToolOptions o;
    o.timeoutMs = 20000;
    // pdftotext writes the text to stdout when its output is "-". The test is skipped when the
    // tool cannot be started.
    const ToolResult text = GetDosOutput("pdftotext", {pdf, "-"}, o);
    if (!text.started) GTEST_SKIP() << "pdftotext is not installed";
    EXPECT_TRUE(text.text().contains("VESK study team"));
    EXPECT_TRUE(text.text().contains("Welcome to the study."));
    EXPECT_TRUE(text.text().contains("Second line."));
}

TEST_F(HubTest, UploadDataSavesACopyByHandOrStopsOnCancel) {
    addParticipant(12345678, "ABC", 105);
    lessons->show();
    // Cancelling the first question stops the command before any export is written, and the Ready
    // button stays visible.
    dialogs.push(ui::Answer::cancel());
    lessons->UploadDataClick();
    EXPECT_TRUE(cdatFiles(home.path()).isEmpty());
    EXPECT_TRUE(lessons->ReadyB->isVisible());

    // The temporary folder and everything saved in it are removed when the test ends.
    QTemporaryDir desktop;
    const QString target = desktop.filePath("mydata.cdat");
    dialogs.push(ui::Answer::ok());
    dialogs.push(ui::Answer::withText(target));
    lessons->UploadDataClick();
    // Saving a copy by hand still keeps the export in the program folder.
    ASSERT_EQ(cdatFiles(home.path()).size(), 1);
    // The save dialog offers the export's own file name as its default.
    EXPECT_TRUE(dialogs.log().back().value.endsWith(lessons->tempfilename)); // the name is proposed
    QFile saved(target), kept(home.file(lessons->tempfilename));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly) && kept.open(QIODevice::ReadOnly));
    // The saved copy is byte for byte the export kept in the program folder.
    EXPECT_EQ(saved.readAll(), kept.readAll());
    const QStringList lines = decodeExport(target);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "REGS");
    // After a save, the Ready button is hidden and the web view is shown.
    EXPECT_FALSE(lessons->ReadyB->isVisible());
    EXPECT_TRUE(lessons->WebBrowser1->isVisible());
}
