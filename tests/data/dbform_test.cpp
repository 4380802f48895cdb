/*
 * Tests the main database form: that it starts quietly without study files and speaks up only when
 * a table is opened for use, that it connects two database files with twenty numbered tables each
 * paired with a data source, that its memo follows a run's trial lines, and that pictures are
 * loaded from files into the picture table, looked up by name and previewed on its page. A last
 * test runs the built program with the create-study option and checks the new study database and
 * its reserved rows, then that a second run refuses. ScriptedDialogs records every dialog that
 * would have been shown and supplies the answers pushed into it, so each test can check what the
 * user was told.
 */
#include "data/dbform.h"
#include "data/runrecord.h"
#include "studyfixture.h"

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

using namespace vesk::db;
using vesk::test::RecordedErrors;
using vesk::test::StudyTest;

namespace {
// Saves a solid-colour image and returns its path so it can be passed straight to the loader; it
// uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
// void.
QString writeImage(const QString &path, const char *format, QSize size = {40, 30}, QColor colour = Qt::red) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    EXPECT_TRUE(image.save(path, format)) << path.toStdString();
    return path;
}
} // namespace

// TempHome gives an empty home folder, so no study files exist, and the form must still construct
// without showing anything.
TEST(DBformStart, WithoutStudyFilesStartsSilentlyAndTellsAtFirstUse) {
    vesk::test::TempHome home;
    vesk::ui::ScriptedDialogs dialogs;
    TDBform form;
    EXPECT_FALSE(form.ABSDatabase1->isConnected());
    EXPECT_FALSE(form.ABSDatabase2->isConnected());
    EXPECT_TRUE(dialogs.log().empty());      // nothing said at start-up
    // tryOpen fails without a dialog and keeps the reason, naming the missing main file, in
    // lastError; open fails the same way but shows exactly one dialog.
    EXPECT_FALSE(form.ABSTable1->tryOpen()); // a form opening its table while starting
    EXPECT_TRUE(dialogs.log().empty());
    EXPECT_TRUE(form.ABSTable1->lastError().contains("veskdb.abs"));
    EXPECT_FALSE(form.ABSTable1->open());
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_TRUE(dialogs.log()[0].text.contains("veskdb.abs")) << dialogs.log()[0].text.toStdString();
    // A task run without a database fails cleanly.
    RunRecord run(form.ABSTable2);
    EXPECT_FALSE(run.begin());
    EXPECT_FALSE(run.addTrial(QStringLiteral("1,2,3")));
    EXPECT_TRUE(form.pictureByName(QStringLiteral("x")).isNull());
}

// Tables are numbered from 1, so table n's expected name is at index n - 1; tables 14 and 20
// belong to the second database and all the others to the first, and one table name may appear
// under two numbers.
TEST_F(StudyTest, DBformOpensBothFilesWithEveryTableAndItsSource) {
    TDBform form;
    ASSERT_TRUE(form.ABSDatabase1->isConnected()) << form.ABSDatabase1->lastError().toStdString();
    ASSERT_TRUE(form.ABSDatabase2->isConnected());
    EXPECT_EQ(form.ABSDatabase1->alias(), "veskdb");
    EXPECT_EQ(form.ABSDatabase2->alias(), "zuodb");
    const char *tables[20] = {"EXP",     "assess",     "Veskpic2",   "VESK",      "CRT",
                              "summary", "regs",       "items",      "items2",    "items3",
                              "newq",    "veskmedia",  "ocss",       "temp",      "vidrate",
                              "summary", "crtsummary", "aatsummary", "dpsummary", "veskmedia"};
    for (int n = 1; n <= 20; ++n) {
        Dataset *t = form.table(n);
        EXPECT_EQ(t->objectName(), QStringLiteral("ABSTable%1").arg(n));
        EXPECT_EQ(t->tableName(), QLatin1String(tables[n - 1])) << n;
        EXPECT_EQ(t->database(), n == 14 || n == 20 ? form.ABSDatabase2 : form.ABSDatabase1) << n;
        EXPECT_EQ(form.dataSource(n)->dataSet(), t) << n;
        EXPECT_TRUE(t->open()) << n;
    }
    EXPECT_TRUE(form.ABSTable1->exclusive());
    // Opening all twenty tables must record no error.
    EXPECT_TRUE(RecordedErrors::messages().isEmpty()) << RecordedErrors::messages().join("; ").toStdString();
    EXPECT_EQ(form.DBMemo1->lineWrapMode(), QPlainTextEdit::NoWrap);
}

// The memo is bound to the run table, so once finish stores the trial lines the memo shows each
// line followed by a line break.
TEST_F(StudyTest, DBMemoFollowsTheRunsTrialLines) {
    TDBform form;
    ASSERT_TRUE(form.ABSTable2->open()); // kept open, as the hub's pages keep it
    RunRecord run(form.ABSTable2);
    ASSERT_TRUE(run.begin());
    run.addTrial(QStringLiteral("1,a"));
    run.addTrial(QStringLiteral("2,b"));
    ASSERT_TRUE(run.finish()); // the lines join "faces" when the run ends
    EXPECT_EQ(form.DBMemo1->toPlainText(), "1,a\n2,b\n");
}

// A path loaded again updates its own row instead of adding one, so three loads (a, a again, b)
// give two rows while the loaded-files list shows all three loads.
TEST_F(StudyTest, LoadFileToDBUpdatesTheSameFileAndAddsOthers) {
    TDBform form;
    vesk::ui::ScriptedDialogs dialogs;
    QDir(home.path()).mkpath("a");
    QDir(home.path()).mkpath("b");
    const QString a = writeImage(home.file("a/face01.png"), "PNG", {40, 30}, Qt::red);
    ASSERT_TRUE(form.LoadFileToDB(a));
    writeImage(a, "PNG", {50, 20}, Qt::blue); // changed on disk, loaded again
    ASSERT_TRUE(form.LoadFileToDB(a));
    ASSERT_TRUE(form.LoadFileToDB(writeImage(home.file("b/face01.png"), "PNG")));
    Dataset &pics = *form.ABSTable3;
    EXPECT_EQ(pics.recordCount(), 2);
    EXPECT_EQ(form.LoadedFilesLB->count(), 3);
    // Rows are found by the file name together with its folder, and fname is the file name without
    // its extension.
    ASSERT_TRUE(
        pics.locate({QStringLiteral("Filename"), QStringLiteral("Folder")}, {"face01.png", home.file("a")}));
    EXPECT_EQ(pics.fieldByName(QStringLiteral("fname")).asString(), "face01");
    const QByteArray jpeg = pics.fieldByName(QStringLiteral("Picture")).asBytes();
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8")); // stored as JPEG
    const QImage stored = QImage::fromData(jpeg);
    // The stored picture is the second version written to disk, with its size and colour kept
    // through the conversion.
    EXPECT_EQ(stored.size(), QSize(50, 20));
    EXPECT_GT(qBlue(stored.pixel(25, 10)), 200);
    EXPECT_TRUE(dialogs.log().empty());
}

// A file that does not decode as an image makes the load return false and show one dialog whose
// text ends with the file's path; the picture table stays empty with no edit left pending.
TEST_F(StudyTest, LoadFileToDBFailureIsToldAndStoresNothing) {
    TDBform form;
    vesk::ui::ScriptedDialogs dialogs;
    QFile bad(home.file("notapicture.jpg"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("this is text");
    bad.close();
    EXPECT_FALSE(form.LoadFileToDB(bad.fileName()));
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_TRUE(dialogs.log()[0].text.endsWith("\nwhile trying to load " + bad.fileName()))
        << dialogs.log()[0].text.toStdString();
    EXPECT_EQ(form.ABSTable3->recordCount(), 0);
    EXPECT_FALSE(form.ABSTable3->isEditing());
}

// Tasks look stimuli up by name: a miss or an empty picture clears the image.
TEST_F(StudyTest, PictureLookupByNameClearsTheImageWhenThereIsNone) {
    // Each case first gives the label a non-null pixmap, so a miss must clear the image rather
    // than leave the previous one showing.
    TDBform form;
    ASSERT_TRUE(form.LoadFileToDB(writeImage(home.file("angry01.jpg"), "JPG", {201, 161})));
    ASSERT_TRUE(form.LoadFileToDB(writeImage(home.file("neutralface_long.png"), "PNG")));
    Dataset &pics = *form.ABSTable3;
    pics.append();
    pics.fieldByName(QStringLiteral("fname")).setString(QStringLiteral("blank"));
    ASSERT_TRUE(pics.post());
    struct Case {
        const char *name;
        bool shown;
    };
    const Case cases[] = {
        {"angry01", true},           {"Angry01", false}, // case-sensitive
        {"angry0", false},                               // exact, not a prefix
        {"neutralface_long", false},                     // stored under its first 10 characters
        {"neutralfac", true},        {"blank", false},   // row without a picture
        {"nosuchname", false},
    };
    QLabel target;
    for (const Case &c : cases) {
        target.setPixmap(QPixmap(5, 5)); // whatever the previous trial showed
        EXPECT_EQ(form.showPicture(&target, QLatin1String(c.name)), c.shown) << c.name;
        EXPECT_EQ(target.pixmap().isNull(), !c.shown) << c.name;
    }
    // The lookup returns the picture at the size it was saved.
    EXPECT_EQ(form.pictureByName(QStringLiteral("angry01")).size(), QSize(201, 161));
    EXPECT_TRUE(RecordedErrors::messages().isEmpty());
}

// The load button takes its file list from the dialog answer, one path per line, and moving
// between rows updates Image1; the test expects the size box at index 2 to give the label 300 by
// 400, and the auto-size box at index 1 to fit the label to the picture (30 by 30). Delete removes
// the current row, leaving "one".
TEST_F(StudyTest, AbsPageButtonsLoadDeleteAndPreview) {
    TDBform form;
    vesk::ui::ScriptedDialogs dialogs;
    const QString one = writeImage(home.file("one.png"), "PNG", {60, 40});
    const QString two = writeImage(home.file("two.png"), "PNG", {30, 30});
    dialogs.push(vesk::ui::Answer::withText(one + "\n" + two));
    form.show();
    form.LoadImageB->click();
    EXPECT_EQ(form.ABSTable3->recordCount(), 2);
    form.ABSTable3->first();
    EXPECT_EQ(form.Image1->pixmap().size(), QSize(60, 40));
    form.ImageSizeCB->setCurrentIndex(2);
    EXPECT_EQ(form.Image1->size(), QSize(300, 400));
    form.AutoSizeCB->setCurrentIndex(1);
    form.ABSTable3->next();
    EXPECT_EQ(form.Image1->size(), QSize(30, 30));
    form.DeleteImageB->click();
    EXPECT_EQ(form.ABSTable3->recordCount(), 1);
    EXPECT_EQ(form.ABSTable3->fieldByName(QStringLiteral("fname")).asString(), "one");
    form.hide();
}

// Runs the built program as a child process, waiting up to 60 seconds, and then opens the created
// main file with the study password.
TEST(CreateStudyOption, MakesAnEmptyStudyOnceAndNeverOverwrites) {
    vesk::test::TempHome home;
    const QString dir = home.file("study");
    QProcess p;
    p.start(vesk::test::builtProgram("vesk"), {"--create-study", dir, "--standard-secrets"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    Database db;
    db.setFileName(QDir(dir).filePath(QLatin1String(kMainFile)));
    db.setPassword(databasePassword());
    ASSERT_TRUE(db.connect()) << db.lastError().toStdString();
    // SQLite's integrity check returns a single row reading "ok" for a sound file.
    Statement check(db, QStringLiteral("PRAGMA integrity_check"));
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toString(), "ok");
    Dataset regs;
    regs.setDatabase(&db);
    regs.setTableName(QStringLiteral("regs"));
    ASSERT_TRUE(regs.open());
    ASSERT_EQ(regs.recordCount(), 2);
    struct Reserved {
        const char *user, *password;
    };
    const Reserved reserved[] = {{"kelpo", "tovlim"}, {"test", "test"}};
    // Both reserved rows are read in order: each stored password is an argon2id hash that accepts
    // its own password and rejects a wrong one, with t1 set to 1 and a valid tdate.
    for (const Reserved &r : reserved) {
        EXPECT_EQ(regs.fieldByName(QStringLiteral("username")).asString(), QLatin1String(r.user));
        const QString hash = regs.fieldByName(QStringLiteral("password")).asString();
        EXPECT_TRUE(hash.startsWith("$argon2id$"));
        EXPECT_TRUE(verifyPassword(hash, QLatin1String(r.password)));
        EXPECT_FALSE(verifyPassword(hash, QStringLiteral("wrong")));
        EXPECT_EQ(regs.fieldByName(QStringLiteral("t1")).asInteger(), 1);
        EXPECT_TRUE(regs.fieldByName(QStringLiteral("tdate")).asDateTime().isValid());
        regs.next();
    }
    EXPECT_TRUE(QFile::exists(QDir(dir).filePath(QLatin1String(kMediaFile))));
    // A second run refuses and leaves the study as it was.
    p.start(vesk::test::builtProgram("vesk"), {"--create-study", dir, "--standard-secrets"});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardError().contains("already exists"));
    EXPECT_EQ(regs.recordCount(), 2);
}
