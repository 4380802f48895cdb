// Lesson files and media lessons: a lesson file is read only after its schema
// passes and is never written; lesson names are checked before any table is
// made; clearing refuses the template and the media store; the condition list;
// the printed thought record.
#include "curriculum/lessoncontent.h"
#include "curriculum/lessonfile.h"
#include "curriculum/thoughtrecord.h"
#include "data/study.h"
#include "data/studyfixture.h"
#include "lessonfiles.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::test;

// Fixture with only a test home directory for the files.
class LessonFileTest : public HomeTest {};

TEST_F(LessonFileTest, ReadsTheContentRowsOfAWellFormedFile) {
    const QString path = home.file("session.db");
    ASSERT_TRUE(writeLessonFile(path, QByteArray(kLessonTable) +
                                          "INSERT INTO lesson (sid, info, hw, Qans3) VALUES "
                                          "(1500, 'Programme text', 'Programme homework', 0);"
                                          "INSERT INTO lesson (sid, info, hw, Qans3) VALUES "
                                          "(2, 'Session two', 'Write it down', 1);"));
    // The bytes before opening, to show that opening writes nothing.
    const QByteArray before = readAll(path);
    lessonfile::LessonFile f;
    ASSERT_TRUE(f.open(path)) << f.error().toStdString();
    EXPECT_EQ(f.tableName(), "lesson");
    ASSERT_EQ(f.rows().size(), 2u);
    // contentRow takes the session first and the programme second; session 2 matches the row with
    // sid 2.
    const QVariantMap *two = f.contentRow(2, 1500);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->value("hw").toString(), "Write it down");
    EXPECT_EQ(two->value("Qans3").toInt(), 1);
    EXPECT_FALSE(two->contains("sida")) << "only content columns are read";
    // With no row for sid 7, the row whose sid equals the programme 1500 is returned. With neither
    // 7 nor 990 present, the first row is returned, which here is also the programme row.
    EXPECT_EQ(f.contentRow(7, 1500)->value("info").toString(), "Programme text");
    EXPECT_EQ(f.contentRow(7, 990)->value("info").toString(), "Programme text") << "else the first row";
    // Opened read-only: the file is unchanged and nothing was made beside it.
    EXPECT_EQ(readAll(path), before);
    // Only the file itself remains in home: no journal or other side file named after it was
    // created.
    EXPECT_EQ(QDir(home.path()).entryList({"session.db*"}, QDir::Files), QStringList{"session.db"});
}

// A file left in WAL mode is still read. The byte and directory checks show that opening it left
// no -wal or -shm files beside it.
TEST_F(LessonFileTest, ReadsAFileLeftInWriteAheadLogMode) {
    const QString path = home.file("wal.db");
    ASSERT_TRUE(writeLessonFile(path, QByteArray("PRAGMA journal_mode=WAL;") + kLessonTable +
                                          "INSERT INTO lesson (sid, hwr) VALUES (3, 'Review three');"));
    const QByteArray before = readAll(path);
    lessonfile::LessonFile f;
    ASSERT_TRUE(f.open(path)) << f.error().toStdString();
    ASSERT_EQ(f.rows().size(), 1u);
    EXPECT_EQ(f.rows().front().value("hwr").toString(), "Review three");
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(QDir(home.path()).entryList({"wal.db*"}, QDir::Files), QStringList{"wal.db"});
}

TEST_F(LessonFileTest, RefusesFilesThatAreNotOneLessonTable) {
    struct Case {
        const char *what;
        QByteArray sql; // empty: not a database at all
        const char *why;
    } cases[] = {
        {"not a database", "", "not an SQLite database"},
        {"no table", "CREATE TABLE sqlite_x(a);", ""},
        {"two tables", QByteArray(kLessonTable) + "CREATE TABLE other (sid INTEGER);", "exactly one table"},
        {"a view", QByteArray(kLessonTable) + "CREATE VIEW v AS SELECT * FROM lesson;", "view"},
        {"a trigger",
         QByteArray(kLessonTable) + "CREATE TRIGGER t AFTER INSERT ON lesson BEGIN DELETE FROM lesson; END;",
         "trigger"},
        {"a stranger column", "CREATE TABLE lesson (sid INTEGER, info TEXT, payload BLOB);", "payload"},
        {"no sid", "CREATE TABLE lesson (info TEXT, hw TEXT);", "sid"},
    };
    // Every case must fail to open, stay closed with no rows, and give an error containing the
    // case's why text.
    for (const Case &c : cases) {
        const QString path = home.file("bad.db");
        if (c.sql.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Text that begins with SQLite's header words but is not a database.
            f.write("SQLite format 3 but not really a database file at all, just text.\n");
        } else if (QByteArray(c.what) == "no table") {
            QFile::remove(path);
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)); // an empty file: a database with no table
        } else {
            ASSERT_TRUE(writeLessonFile(path, c.sql)) << c.what;
        }
        lessonfile::LessonFile f;
        EXPECT_FALSE(f.open(path)) << c.what;
        EXPECT_FALSE(f.isOpen()) << c.what;
        EXPECT_TRUE(f.rows().empty()) << c.what;
        EXPECT_TRUE(f.error().contains(QLatin1String(c.why))) << c.what << ": " << f.error().toStdString();
    }
    lessonfile::LessonFile missing;
    // A path with no file behind it is refused too.
    EXPECT_FALSE(missing.open(home.file("nowhere.db")));
}

TEST(ZuoNames, LettersDigitsAndUnderscoreOnly) {
    struct Case {
        QString name;
        bool ok;
    } cases[] = {
        {"zuo1", true},
        {"Lesson_2", true},
        {QString(25, 'a'), true},
        {QString(26, 'a'), false},
        {"", false},
        {"1zuo", false},
        {"zu o", false},
        {"zuo\"; DROP TABLE temp; --", false},
        {"zuo1]", false},
        {"../zuo", false},
        {"temp", false},
        {"TEMP", false},
        {"sqlite_master", false},
        {"zuö", false},
    };
    // The cases pin the rule: at most 25 characters (25 a's pass, 26 fail), a leading letter,
    // ASCII letters, digits and underscore only. "temp" in any case is refused, and so is
    // sqlite_master.
    for (const Case &c : cases) {
        QString why;
        EXPECT_EQ(lessonfile::validZuoName(c.name, &why), c.ok) << c.name.toStdString();
        // A reason is given exactly when the name is refused.
        EXPECT_EQ(why.isEmpty(), c.ok) << c.name.toStdString();
    }
}

// On top of StudyTest's database, opens the media file in home with the study password, so the
// lesson table functions work on a real media store.
class ZuoTablesTest : public StudyTest {
  protected:
    void SetUp() override {
        StudyTest::SetUp();
        zuodb.setFileName(home.file(QLatin1String(db::kMediaFile)));
        zuodb.setPassword(db::databasePassword());
        ASSERT_TRUE(zuodb.connect()) << zuodb.lastError().toStdString();
    }
    // Row count of a table in the media store, with the name quoted, or -1 when the query returns
    // nothing.
    int rows(const QString &table) {
        db::Statement q(zuodb, QStringLiteral("SELECT count(*) FROM %1").arg(db::quoteName(table)));
        return q.next() ? q.value(0).toInt() : -1;
    }
    db::Database zuodb;
};

TEST_F(ZuoTablesTest, NewLessonsAreCopiesOfTheTemplateUnderACheckedName) {
    const QStringList before = zuodb.tableNames();
    QString why;
    EXPECT_EQ(lessonfile::createZuo(zuodb, "zuo1", &why), lessonfile::NewZuo::Created) << why.toStdString();
    // The new table has as many columns as the template.
    EXPECT_EQ(zuodb.columns("zuo1").size(), zuodb.columns("temp").size());
    EXPECT_EQ(lessonfile::createZuo(zuodb, "zuo1"), lessonfile::NewZuo::Exists);
    // A name differing only in case counts as taken.
    EXPECT_EQ(lessonfile::createZuo(zuodb, "ZUO1"), lessonfile::NewZuo::Exists) << "names ignore case";
    EXPECT_EQ(lessonfile::createZuo(zuodb, "x\"(a);DROP TABLE temp;--"), lessonfile::NewZuo::Invalid);
    EXPECT_EQ(lessonfile::createZuo(zuodb, "temp"), lessonfile::NewZuo::Invalid);
    // Across all these calls exactly one table was added.
    EXPECT_EQ(zuodb.tableNames(), before + QStringList{"zuo1"});
    // The lists show lesson tables only: the template first, never the media store.
    EXPECT_EQ(lessonfile::zuoTables(zuodb), (QStringList{"temp", "zuo1"}));
    EXPECT_EQ(lessonfile::zuoTables(zuodb, true), QStringList{"zuo1"});
}

TEST_F(ZuoTablesTest, VideoAndTextGoToTheFirstRowAndClearingEmptiesOnlyLessons) {
    ASSERT_EQ(lessonfile::createZuo(zuodb, "zuo1"), lessonfile::NewZuo::Created);
    QString why;
    ASSERT_TRUE(lessonfile::storeZuoText(zuodb, "zuo1", "Lesson text", &why)) << why.toStdString();
    ASSERT_TRUE(lessonfile::storeZuoVideo(zuodb, "zuo1", QByteArray("\x1a\x45\xdf\xa3webm", 8), &why));
    // Text and video went into the same first row.
    EXPECT_EQ(rows("zuo1"), 1) << "both went into one row";
    // Storing into a missing table fails.
    EXPECT_FALSE(lessonfile::storeZuoText(zuodb, "nosuch", "x", &why));

    // The template can hold text, but clearZuo refuses the template, the media store and a name
    // with SQL in it, and the template's row survives all three refusals.
    ASSERT_TRUE(lessonfile::storeZuoText(zuodb, "temp", "template text"));
    EXPECT_FALSE(lessonfile::clearZuo(zuodb, "temp", &why));
    EXPECT_FALSE(lessonfile::clearZuo(zuodb, "veskmedia", &why));
    EXPECT_FALSE(lessonfile::clearZuo(zuodb, "zuo1; DROP TABLE temp", &why));
    EXPECT_EQ(rows("temp"), 1);
    // Clearing a lesson deletes its rows but keeps the table.
    EXPECT_TRUE(lessonfile::clearZuo(zuodb, "zuo1", &why)) << why.toStdString();
    EXPECT_EQ(rows("zuo1"), 0);
    EXPECT_TRUE(zuodb.tableExists("zuo1")) << "emptied, not dropped";
}

TEST_F(ZuoTablesTest, PostedContentLandsInTheStudysRow) {
    QString why;
    ASSERT_TRUE(lessonfile::storeContent(db, 4, {{"hw", "Assignment four"}, {"SQuiz", "Quiz four"}}, &why))
        << why.toStdString();
    // The second call overwrites hw, leaves SQuiz from the first call and still succeeds despite
    // the unknown column bogus. VESK ends with one row for sid 4.
    ASSERT_TRUE(lessonfile::storeContent(db, 4, {{"hw", "Assignment four, again"}, {"bogus", "x"}}, &why));
    auto vesk = openTable("VESK");
    ASSERT_TRUE(vesk->locate("sid", 4));
    EXPECT_EQ(vesk->fieldByName("hw").asString(), "Assignment four, again");
    EXPECT_EQ(vesk->fieldByName("SQuiz").asString(), "Quiz four");
    EXPECT_EQ(vesk->recordCount(), 1);
}

TEST(LessonConditions, FortySixLaunchesInOrder) {
    const auto &list = lessonrow::conditionLaunches();
    ASSERT_EQ(list.size(), 46u);
    // Indexes 0, 10, 32, 39 and 45 pin the order, along with the form name for three of them.
    EXPECT_STREQ(list[0].definition, "DPTRAIN");
    EXPECT_STREQ(list[10].definition, "INTTRN1");
    EXPECT_STREQ(list[10].form, "Inttrain");
    EXPECT_STREQ(list[32].definition, "IDIOPIC");
    EXPECT_STREQ(list[32].form, "DPROBEform");
    EXPECT_STREQ(list[39].definition, "IDEODP2");
    EXPECT_STREQ(list[45].definition, "PLA2OCDB");
    EXPECT_STREQ(list[45].form, "aatform");
}

TEST(ThoughtRecordPrint, FixedWidthColumnsUnderAHeader) {
    thoughtrecord::Row row{"13/12/2026 10:00:00",
                           "At the store, where a long queue made me late again",
                           "Anxious",
                           "70",
                           "Catastrophizing",
                           "I have done this in the past"};
    const QStringList lines = thoughtrecord::printLines({row, thoughtrecord::Row{}});
    ASSERT_EQ(lines.size(), 4);
    // The column widths add up to 145, plus 5 single-space separators, giving 150. Situation
    // starts at 20+1=21, Emotion at 21+35+1=57 and SUDs at 57+10+1=68.
    const int width = 20 + 35 + 10 + 10 + 35 + 35 + 5;
    for (const QString &l : lines)
        EXPECT_EQ(l.size(), width) << l.toStdString();
    EXPECT_TRUE(
        lines[0].startsWith("Date and time        Situation                           Emotion    SUDs  "));
    EXPECT_EQ(lines[1], QString(width, '-'));
    // The situation text is cut to the 35 characters of its column.
    EXPECT_EQ(lines[2].mid(21, 35), "At the store, where a long queue ma") << "cut at 35";
    EXPECT_EQ(lines[2].mid(57, 10), "Anxious   ");
    EXPECT_EQ(lines[2].mid(68, 10), "70        ");
    // An empty Row prints as a line of spaces, still the full width.
    EXPECT_EQ(lines[3].trimmed(), "");
    // pickList(3) runs from "10" to "100", pickList(4) has 14 items, and an unknown kind 0 gives
    // an empty list.
    EXPECT_EQ(thoughtrecord::pickList(3).first(), "10");
    EXPECT_EQ(thoughtrecord::pickList(3).last(), "100");
    EXPECT_EQ(thoughtrecord::pickList(4).size(), 14);
    EXPECT_TRUE(thoughtrecord::pickList(0).isEmpty());
}

TEST(LessonVideo, ContainerFromTheFirstBytes) {
    // The suffix is chosen from the first bytes alone; bytes matching none of the known starts
    // fall back to ".mp4".
    EXPECT_EQ(lessonfile::videoSuffix(QByteArray("\x1a\x45\xdf\xa3\x9f", 5)), ".webm");
    EXPECT_EQ(lessonfile::videoSuffix(QByteArray("\0\0\0\x18"
                                                 "ftypmp42",
                                                 12)),
              ".mp4");
    EXPECT_EQ(lessonfile::videoSuffix(QByteArray("RIFF\x10\0\0\0AVI LIST", 16)), ".avi");
    EXPECT_EQ(lessonfile::videoSuffix(QByteArray("\x30\x26\xb2\x75\x8e", 5)), ".wmv");
    EXPECT_EQ(lessonfile::videoSuffix("OggS"), ".ogv");
    EXPECT_EQ(lessonfile::videoSuffix("??"), ".mp4");
}
