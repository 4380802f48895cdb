// Additional information: the content row's text, and the page download from a
// server on the loopback: a success, a failing status, a body cut short and a
// body over the cap, each leaving the pane as the result says.
#include "app/settings.h"
#include "cannedserver.h"
#include "curriculum/addform.h"
#include "curriculum/addformdownload.h"
#include "curriculum/lessons.h"
#include "data/dbform.h"
#include "support/taskfixture.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

using namespace vesk;
using vesk::test::CannedServer;

namespace {

// The text "Set aside ten minutes." from this page is later looked for in the pane.
const QByteArray kPage = "<html><body><h1>Worry time</h1><p>Set aside ten minutes.</p></body></html>";

} // namespace

// Only a complete 200 reply within the cap succeeds, and every failure returns an empty body. A
// 500 carrying the full page still fails, and a 16-byte cap is below the page size.
TEST(AddinfoDownload, WholeBodyWithSuccessStatusOnly) {
    CannedServer server;
    struct Case {
        const char *what;
        QByteArray response;
        qint64 cap;
        bool ok;
    } cases[] = {
        {"complete", CannedServer::reply(200, kPage), 1 << 20, true},
        {"not found", CannedServer::reply(404, "<p>missing</p>"), 1 << 20, false},
        {"server error", CannedServer::reply(500, kPage), 1 << 20, false},
        {"cut short", CannedServer::reply(200, kPage.left(20), kPage.size()), 1 << 20, false},
        {"over the cap", CannedServer::reply(200, kPage), 16, false},
    };
    for (const Case &c : cases) {
        server.response = c.response;
        const lessonrow::Download d = lessonrow::download(QUrl(server.url()), {c.cap, 5000});
        EXPECT_EQ(d.ok, c.ok) << c.what << ": " << d.reason.toStdString();
        EXPECT_EQ(d.body, c.ok ? kPage : QByteArray()) << c.what;
    }
    // Only HTTPS leaves the machine.
    EXPECT_FALSE(lessonrow::allowedAddress(QUrl("http://192.0.2.1/page.html")));
    EXPECT_FALSE(lessonrow::allowedAddress(QUrl("ftp://127.0.0.1/page.html")));
    EXPECT_TRUE(lessonrow::allowedAddress(QUrl("https://192.0.2.1/page.html")));
    // A file: URL fails to download as well.
    EXPECT_FALSE(lessonrow::download(QUrl("file:///etc/passwd")).ok);
}

class AddinfoTest : public test::TaskTest {};

TEST_F(AddinfoTest, ContentTextAndThePageDownloadedIntoThePane) {
    {
        db::Dataset vesk;
        // This VESK row for sid 30030 supplies the content text shown in AddinfoMemo.
        vesk.setDatabase(DBform->ABSDatabase1);
        vesk.setTableName("VESK");
        ASSERT_TRUE(vesk.open());
        ASSERT_TRUE(vesk.append());
        vesk.fieldByName("sid").setInteger(30030);
        vesk.fieldByName("Addinfo").setString("More about worry.");
        ASSERT_TRUE(vesk.post());
    }
    addform->show();
    EXPECT_EQ(addform->AddinfoMemo->toPlainText(), "More about worry.");
    EXPECT_TRUE(addform->WebPane->toPlainText().isEmpty());

    CannedServer server;
    // Points web/addinfo at the loopback server that serves the canned replies.
    setSetting("web/addinfo", server.url());
    server.response = CannedServer::reply(200, kPage);
    addform->GetFileA->trigger();
    EXPECT_EQ(dialogs.texts(), QStringList{"Download successful."});
    EXPECT_TRUE(addform->WebPane->toPlainText().contains("Set aside ten minutes."))
        << addform->WebPane->toPlainText().toStdString();

    // A 503 and a body shorter than announced each give only the error message. The pane keeps the
    // page from the earlier success.
    for (const QByteArray &bad :
         {CannedServer::reply(503, "busy"), CannedServer::reply(200, "<p>Par", 400)}) {
        dialogs.clear();
        server.response = bad;
        addform->GetFileA->trigger();
        EXPECT_EQ(dialogs.texts(), QStringList{"Error in file download."});
        EXPECT_TRUE(addform->WebPane->toPlainText().contains("Set aside ten minutes."))
            << "the pane is unchanged";
    }
}
