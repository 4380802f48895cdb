#include "data/dbform.h"
#include "data/sidedb.h"
#include "studyfixture.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace vesk::db;
using vesk::test::HomeTest;

namespace {
void writeFile(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

TEST_F(HomeTest, SideDatabaseIsCreatedWithPlaceholderRows) {
    SideDatabase side;
    ASSERT_TRUE(side.create(home.file("vesksqlite.db"))) << side.lastError().toStdString();
    for (auto kind : {SideDatabase::Kind::Pictures, SideDatabase::Kind::Sounds}) {
        const auto rows = side.rows(kind);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].id, 1);
        EXPECT_EQ(rows[1].id, 2);
        EXPECT_TRUE(rows[0].filename.startsWith("empty_"));
        EXPECT_TRUE(rows[0].description.contains(QStringLiteral("åäö")));
        EXPECT_TRUE(rows[1].description.isEmpty());
    }
    EXPECT_EQ(side.rows(SideDatabase::Kind::Sounds)[1].filename, "empty_wav2.wav");
    // A plain SQLite file: it opens without a key.
    side.close();
    ASSERT_TRUE(side.open(home.file("vesksqlite.db")));
    EXPECT_EQ(side.rows(SideDatabase::Kind::Pictures)[0].filename, "empty_pic1.jpg");
}

// File names holding quotes or SQL characters go in as values; a second listing
// continues after the highest ID instead of colliding.
TEST_F(HomeTest, GetFilesAndCommitStoreAwkwardNamesAndNeverReuseIds) {
    SideDatabase side;
    ASSERT_TRUE(side.create(home.file("vesksqlite.db")));
    ASSERT_TRUE(
        side.execute(QStringLiteral("INSERT INTO Veskpic2 (ID, Filename) VALUES (7, 'made by hand')")));
    const QString names[] = {"plain.jpg", "it's \"odd\"); DROP TABLE Veskpic2; --.jpg", "sub/deeper.jpg"};
    for (const QString &n : names)
        writeFile(home.file("pics/" + n), n.toUtf8());
    writeFile(home.file("pics/ignored.wav"), "RIFF");
    const auto first = side.listFiles(home.file("pics"), SideDatabase::Kind::Pictures, {});
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].id, 8); // after the hand-made row 7
    EXPECT_EQ(first[2].id, 10);
    const QString odd = SideDatabase::statementText(first[0], SideDatabase::Kind::Pictures);
    EXPECT_TRUE(odd.startsWith("INSERT INTO Veskpic2(Filename,ID,fname) VALUES (\"")) << odd.toStdString();
    // Listed again before committing: new numbers after the pending ones.
    const auto again = side.listFiles(home.file("pics/sub"), SideDatabase::Kind::Pictures, first);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].id, 11);
    auto all = first;
    all.insert(all.end(), again.begin(), again.end());
    ASSERT_TRUE(side.commit(all, SideDatabase::Kind::Pictures)) << side.lastError().toStdString();
    const auto rows = side.rows(SideDatabase::Kind::Pictures);
    ASSERT_EQ(rows.size(), 7u);
    for (const auto &f : all) {
        const auto it = std::find_if(rows.begin(), rows.end(), [&](const auto &r) { return r.id == f.id; });
        ASSERT_NE(it, rows.end()) << f.id;
        EXPECT_EQ(it->fname, f.name);
        EXPECT_EQ(it->filename, QFileInfo(f.name).completeBaseName());
        QFile file(f.path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(side.media(SideDatabase::Kind::Pictures, f.id), file.readAll());
    }
    // After the commit a new listing starts past every stored ID.
    EXPECT_EQ(side.listFiles(home.file("pics"), SideDatabase::Kind::Pictures, {})[0].id, 12);
    // Committing the same IDs again fails as a whole and adds nothing.
    EXPECT_FALSE(side.commit(all, SideDatabase::Kind::Pictures));
    EXPECT_EQ(side.rows(SideDatabase::Kind::Pictures).size(), 7u);
}

TEST_F(HomeTest, SideDatabaseBackupIsACompleteCopy) {
    SideDatabase side;
    ASSERT_TRUE(side.create(home.file("vesksqlite.db")));
    ASSERT_TRUE(side.storeMedia(SideDatabase::Kind::Sounds, 2, QByteArray(5000, 'w')));
    ASSERT_TRUE(side.backupTo(home.file("vesksqlitebak.db")));
    SideDatabase copy;
    ASSERT_TRUE(copy.open(home.file("vesksqlitebak.db")));
    EXPECT_EQ(copy.rows(SideDatabase::Kind::Sounds).size(), 2u);
    EXPECT_EQ(copy.media(SideDatabase::Kind::Sounds, 2), QByteArray(5000, 'w'));
}

// The page's messages, each from a fresh program folder with no side database.
TEST(SqlitePage, ButtonsWithoutADatabaseSayWhatToDo) {
    struct Case {
        const char *button;
        const char *message;
        bool createsFile;
    };
    const Case cases[] = {
        {"PriorSqliteB", "Table not initialised. Click Test Sqlite 3 to create it.", false},
        {"NextSqliteB", "Table not initialised. Click Test Sqlite 3 to create it.", false},
        {"ExecSqlB", "The database does not exist. Press created db to create it.", true},
        {"LoadImageSqliteB", "vesksqlite.db does not exist. Click create Sqlite  to create it.", false},
        {"CommitB", "vesksqlite.db does not exist. Click create Sqlite  to create it.", false},
        {"DeleteDbB", "File vesksqlite.db does not exist.", false},
        {"OpenSqliteB", "The database does not exist, creating....", true},
    };
    for (const Case &c : cases) {
        vesk::test::TempHome home;
        vesk::ui::ScriptedDialogs dialogs;
        TDBform form;
        form.findChild<QPushButton *>(QLatin1String(c.button))->click();
        ASSERT_FALSE(dialogs.log().empty()) << c.button;
        EXPECT_EQ(dialogs.log()[0].text, QLatin1String(c.message)) << c.button;
        EXPECT_EQ(QFile::exists(home.file("vesksqlite.db")), c.createsFile) << c.button;
    }
}

TEST_F(HomeTest, SqlitePageBrowsesLoadsAndDeletes) {
    vesk::ui::ScriptedDialogs dialogs;
    TDBform form;
    form.OpenSqliteBClick(); // creates it
    EXPECT_EQ(form.SqliteFilenameL->text(), "empty_pic1.jpg");
    form.NextSqliteBClick();
    EXPECT_EQ(form.SqliteIDL->text(), "2");
    form.NextSqliteBClick(); // stays on the last row
    EXPECT_EQ(form.SqliteIDL->text(), "2");
    // A new row by statement, then a picture into it.
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(home.file("g.jpg"), "JPG"));
    form.ReplaceImageCB->setCurrentIndex(1); // "No": run the statement first
    form.SqlE->setText(QStringLiteral("INSERT INTO Veskpic2 (ID, Filename) VALUES (3, 'g')"));
    dialogs.push(vesk::ui::Answer::withText(home.file("g.jpg")));
    form.LoadImageSqliteBClick();
    EXPECT_EQ(form.SqliteIDL->text(), "3");
    EXPECT_EQ(form.SqliteImage->pixmap().size(), QSize(20, 10));
    // A bad statement is told and nothing is loaded.
    dialogs.clear();
    form.SqlE->setText(QStringLiteral("INSERT INTO nowhere VALUES (1)"));
    form.LoadImageSqliteBClick();
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_EQ(dialogs.log()[0].text, "Make sure your sql statemtn is corrent");
    // Get files fills the statement list; commit stores them.
    QDir(home.path()).mkpath("more");
    ASSERT_TRUE(image.save(home.file("more/h.jpg"), "JPG"));
    dialogs.push(vesk::ui::Answer::withText(home.file("more")));
    form.GetFilesBClick();
    EXPECT_EQ(form.StatementsM->toPlainText(),
              "INSERT INTO Veskpic2(Filename,ID,fname) VALUES (\"h\",4,\"h.jpg\");");
    form.CommitBClick();
    EXPECT_TRUE(form.StatementsM->toPlainText().isEmpty());
    EXPECT_EQ(form.sqliteRows().size(), 4u);
    // Backup, then delete after a "No" and a "Yes".
    form.BackupSqlBClick();
    EXPECT_TRUE(QFile::exists(home.file("vesksqlitebak.db")));
    dialogs.clear();
    dialogs.push(vesk::ui::Answer::no());
    form.DeleteDbBClick();
    EXPECT_EQ(dialogs.log()[0].text, "Do you really want to delete vesksqlite.db?");
    EXPECT_TRUE(QFile::exists(home.file("vesksqlite.db")));
    dialogs.push(vesk::ui::Answer::yes());
    form.DeleteDbBClick();
    EXPECT_FALSE(QFile::exists(home.file("vesksqlite.db")));
}

// Stepping to a sound row silently and then switching to playing keeps the row.
TEST_F(HomeTest, SqlitePageKeepsTheRowWhenSwitchingBetweenSoundTypes) {
    vesk::ui::ScriptedDialogs dialogs;
    TDBform form;
    form.FileTypeCB->setCurrentIndex(2); // "Sounds Silent (.wav)"
    form.OpenSqliteBClick();
    EXPECT_EQ(form.SqliteFilenameL->text(), "empty_wav1.wav");
    form.NextSqliteBClick();
    form.FileTypeCB->setCurrentIndex(1); // "Sounds (.wav)"
    EXPECT_EQ(form.SqliteIDL->text(), "2");
    form.FileTypeCB->setCurrentIndex(0); // pictures: another table, from its first row
    EXPECT_EQ(form.SqliteFilenameL->text(), "empty_pic1.jpg");
}
