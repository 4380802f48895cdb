/*
 * Tests the Dataset and Database layer against a study that StudyTest creates for each test.
 * Datasets opened through openTable on the same table share their rows, so a post or delete
 * through one is seen by the other, and a freshly opened dataset starts on its first row. The
 * tests cover cursor rules, implicit edits and posting, locate, field conversion and column
 * limits, the date format, binary data, opening failures and tables copied at run time.
 */
#include "studyfixture.h"

#include <QFile>

using namespace vesk::db;
using vesk::test::RecordedErrors;
using vesk::test::StudyTest;

namespace {
// Appends and posts one row per name, in order. An ASSERT here returns only from this helper, so a
// failed append does not by itself stop the calling test.
void addDefinitions(Dataset &exp, const QStringList &names) {
    for (const QString &n : names) {
        ASSERT_TRUE(exp.append());
        exp.fieldByName(QStringLiteral("name")).setString(n);
        ASSERT_TRUE(exp.post());
    }
}
QString currentName(Dataset &exp) {
    return exp.fieldByName(QStringLiteral("name")).asString();
}
} // namespace

// An empty table reports both bof and eof, every move fails, a field reads as null and locate
// misses.
TEST_F(StudyTest, EmptyTableIsAtBothEnds) {
    auto exp = openTable(QStringLiteral("EXP"));
    EXPECT_EQ(exp->recordCount(), 0);
    EXPECT_TRUE(exp->eof());
    EXPECT_TRUE(exp->bof());
    EXPECT_FALSE(exp->first());
    EXPECT_FALSE(exp->next());
    EXPECT_TRUE(exp->fieldByName(QStringLiteral("name")).isNull());
    EXPECT_FALSE(exp->locate(QStringLiteral("name"), QStringLiteral("A")));
}

TEST_F(StudyTest, RowsStayInInsertionOrderThroughEditsAndDeletes) {
    auto exp = openTable(QStringLiteral("EXP"));
    addDefinitions(*exp, {"C", "A", "B"});
    // Editing the first row does not move it.
    ASSERT_TRUE(exp->first());
    // Editing and posting the first row keeps its place: rows stay in insertion order and are not
    // sorted by name.
    exp->edit();
    exp->fieldByName(QStringLiteral("name")).setString(QStringLiteral("Z"));
    ASSERT_TRUE(exp->post());
    QStringList seen;
    for (exp->first(); !exp->eof(); exp->next())
        seen << currentName(*exp);
    EXPECT_EQ(seen, (QStringList{"Z", "A", "B"}));
    EXPECT_TRUE(exp->eof());
    EXPECT_EQ(currentName(*exp), "B"); // next past the end stays on the last row
    // Deleting the middle row moves to the row after it.
    ASSERT_TRUE(exp->setRecNo(2));
    // Record numbers start at 1, so row 2 was A. After the removal the cursor is on B, the row
    // that followed it.
    ASSERT_TRUE(exp->remove());
    EXPECT_EQ(currentName(*exp), "B");
    EXPECT_EQ(exp->recordCount(), 2);
    // Prior from the first row sets bof and stays.
    exp->first();
    EXPECT_FALSE(exp->prior());
    EXPECT_TRUE(exp->bof());
    EXPECT_EQ(currentName(*exp), "Z");
    // A row added after deletions still goes to the end; its auto id is new.
    const qint64 lastId = (exp->last(), exp->fieldByName(QStringLiteral("id")).asInteger());
    addDefinitions(*exp, {"D"});
    // The rows are now Z, B, D, so the new row is number 3.
    EXPECT_EQ(exp->recNo(), 3);
    EXPECT_GT(exp->fieldByName(QStringLiteral("id")).asInteger(), lastId);
}

TEST_F(StudyTest, CancelRestoresTheRowAndNavigationPostsPendingEdits) {
    auto exp = openTable(QStringLiteral("EXP"));
    addDefinitions(*exp, {"A", "B"});
    exp->first();
    // Setting a field while browsing puts the dataset into Edit without an edit call; cancel then
    // restores the stored value.
    exp->fieldByName(QStringLiteral("name")).setString(QStringLiteral("X")); // enters edit state
    EXPECT_EQ(exp->state(), DatasetState::Edit);
    exp->cancel();
    EXPECT_EQ(currentName(*exp), "A");
    // A cancelled insert adds no row, and the cursor ends on A again.
    exp->insert();
    exp->fieldByName(QStringLiteral("name")).setString(QStringLiteral("never"));
    exp->cancel();
    EXPECT_EQ(exp->recordCount(), 2);
    EXPECT_EQ(currentName(*exp), "A");
    // Moving on stores what was typed, as a data-entry form does.
    exp->fieldByName(QStringLiteral("name")).setString(QStringLiteral("A2"));
    // next posts the pending change before it moves. The second dataset, opened afterwards and
    // sitting on its first row, reads the stored A2.
    exp->next();
    auto other = openTable(QStringLiteral("EXP"));
    EXPECT_EQ(currentName(*other), "A2");
}

// Finding definitions: exact or case-sensitive prefix, first match in table order.
TEST_F(StudyTest, LocateFindsTheFirstMatchInTableOrder) {
    // Table order here is FLANKER, TPOSANSSP2, TPOSANS, POSA, then the quoted name, so setRecNo(4)
    // selects POSA. A prefix search for TPOSANS stops at TPOSANSSP2 because that row is stored
    // earlier. An empty prefix matches every name and so finds the first row. Quotes, the
    // semicolon and the dashes are matched as ordinary characters.
    auto exp = openTable(QStringLiteral("EXP"));
    addDefinitions(*exp, {"FLANKER", "TPOSANSSP2", "TPOSANS", "POSA", "a'b\"c;--"});
    struct Case {
        const char *wanted;
        Match match;
        const char *found; // nullptr: not found
    };
    const Case cases[] = {
        {"TPOSANS", Match::Prefix, "TPOSANSSP2"},                                      // stored first wins
        {"TPOSANS", Match::Exact, "TPOSANS"},     {"flanker", Match::Prefix, nullptr}, // case matters
        {"FLANK", Match::Prefix, "FLANKER"},      {"FLANK", Match::Exact, nullptr},
        {"POSAX", Match::Prefix, nullptr},        {"a'b\"", Match::Prefix, "a'b\"c;--"},
        {"a'b\"c;--", Match::Exact, "a'b\"c;--"}, {"", Match::Prefix, "FLANKER"},
    };
    for (const Case &c : cases) {
        exp->setRecNo(4); // "POSA": a miss leaves the row here
        const bool found = exp->locate(QStringLiteral("name"), QString::fromUtf8(c.wanted), c.match);
        EXPECT_EQ(found, c.found != nullptr) << c.wanted;
        EXPECT_EQ(currentName(*exp), c.found ? QString::fromUtf8(c.found) : QStringLiteral("POSA"))
            << c.wanted;
    }
    // The same when the shorter name is stored first.
    auto second = openTable(QStringLiteral("EXP"));
    second->first();
    second->remove();
    second->remove(); // FLANKER, TPOSANSSP2 gone
    // Each removal moves to the next row, so the two removals drop FLANKER and then TPOSANSSP2.
    // Appending TPOSANSSP2 again puts it last, behind TPOSANS, so the same prefix search now stops
    // at TPOSANS.
    addDefinitions(*second, {"TPOSANSSP2"});
    EXPECT_TRUE(second->locate(QStringLiteral("name"), QStringLiteral("TPOSANS"), Match::Prefix));
    EXPECT_EQ(currentName(*second), "TPOSANS");
}

TEST_F(StudyTest, LocateOverSeveralColumnsAndNumbers) {
    auto regs = openTable(QStringLiteral("regs")); // the two reserved rows come first
    struct Row {
        double sid;
        const char *sida, *user;
    };
    for (const Row r :
         {Row{10000001, "ABC", "anna"}, Row{10000001, "XYZ", "Anna"}, Row{10000002, "ABC", "bo"}}) {
        regs->append();
        regs->fieldByName(QStringLiteral("sid")).setFloat(r.sid);
        regs->fieldByName(QStringLiteral("sida")).setString(QLatin1String(r.sida));
        regs->fieldByName(QStringLiteral("username")).setString(QLatin1String(r.user));
        ASSERT_TRUE(regs->post());
    }
    // Every listed column must match: sid 10000001 alone fits two rows, and sida XYZ picks the
    // second of them.
    EXPECT_TRUE(
        regs->locate({QStringLiteral("sid"), QStringLiteral("sida")}, {10000001, QStringLiteral("XYZ")}));
    EXPECT_EQ(regs->fieldByName(QStringLiteral("username")).asString(), "Anna");
    // A number given as text matches the float column.
    EXPECT_TRUE(regs->locate(QStringLiteral("sid"), QStringLiteral("10000002")));
    EXPECT_EQ(regs->fieldByName(QStringLiteral("username")).asString(), "bo");
    // No row has sid 10000002 together with XYZ, so locate fails and the cursor stays on bo from
    // the previous search.
    EXPECT_FALSE(
        regs->locate({QStringLiteral("sid"), QStringLiteral("sida")}, {10000002, QStringLiteral("XYZ")}));
    EXPECT_EQ(regs->fieldByName(QStringLiteral("username")).asString(), "bo");
    EXPECT_TRUE(regs->locate(QStringLiteral("username"), QStringLiteral("anna")));
    EXPECT_EQ(regs->fieldByName(QStringLiteral("sida")).asString(), "ABC");
    // A column that does not exist is reported, not a crash.
    EXPECT_FALSE(regs->locate(QStringLiteral("nosuch"), 1));
    ASSERT_FALSE(RecordedErrors::messages().isEmpty());
    EXPECT_TRUE(RecordedErrors::messages().last().contains("nosuch"));
}

// Values are read back through a second dataset, so they come from the stored row and not from the
// edit buffer. name holds 10 characters, so the 16-letter value is cut to ABCDEFGHIJ. Number
// columns accept text and parse it, text that is not a number is kept but gives no integer, and an
// empty number is stored as null. Line breaks and non-ASCII letters survive the round trip.
TEST_F(StudyTest, FieldsConvertAndKeepTheirColumnLimits) {
    auto exp = openTable(QStringLiteral("EXP"));
    exp->append();
    auto f = [&](const char *n) -> Field & { return exp->fieldByName(QLatin1String(n)); };
    f("name").setString(QStringLiteral("ABCDEFGHIJKLMNOP")); // text(10)
    f("probecolor").setString(QStringLiteral("2.36"));
    f("isi").setString(QStringLiteral("500"));
    f("EEG").setString(QStringLiteral("abc")); // not validated: kept as typed
    f("MinRT").setString(QString());           // empty number: null
    f("inst").setString(QStringLiteral("line 1\r\nline 2 \u00e5\u00e4\u00f6"));
    ASSERT_TRUE(exp->post());
    auto again = openTable(QStringLiteral("EXP"));
    auto g = [&](const char *n) -> Field & { return again->fieldByName(QLatin1String(n)); };
    EXPECT_EQ(g("name").asString(), "ABCDEFGHIJ");
    EXPECT_DOUBLE_EQ(g("probecolor").asFloat(), 2.36);
    EXPECT_EQ(g("probecolor").asString(), "2.36");
    EXPECT_EQ(g("isi").asInteger(), 500);
    EXPECT_EQ(g("isi").asString(), "500");
    EXPECT_EQ(g("EEG").asString(), "abc");
    EXPECT_FALSE(g("EEG").toInteger().has_value());
    EXPECT_TRUE(g("MinRT").isNull());
    EXPECT_FALSE(g("MinRT").toFloat().has_value());
    EXPECT_EQ(g("inst").asString(), QStringLiteral("line 1\r\nline 2 \u00e5\u00e4\u00f6"));
}

TEST_F(StudyTest, DatesAreWrittenInTheOneFixedFormat) {
    auto assess = openTable(QStringLiteral("assess"));
    assess->append();
    const QDateTime when(QDate(2018, 3, 5), QTime(14, 7, 9));
    assess->fieldByName(QStringLiteral("tdate")).setDateTime(when);
    ASSERT_TRUE(assess->post());
    // The stored text puts the day before the month, with two digits each, then 24-hour time to
    // the second. Reading it back gives the same QDateTime, and an unset date column reads as a
    // null QDateTime.
    EXPECT_EQ(assess->fieldByName(QStringLiteral("tdate")).asString(), "05/03/2018 14:07:09");
    EXPECT_EQ(assess->fieldByName(QStringLiteral("tdate")).asDateTime(), when);
    EXPECT_TRUE(assess->fieldByName(QStringLiteral("edate")).asDateTime().isNull());
}

// A row posted through one dataset is counted by the other at once. Removing it through the second
// empties the first, whose field then reads as null.
TEST_F(StudyTest, RowsAddedThroughOneDatasetAreSeenByAnother) {
    auto a = openTable(QStringLiteral("summary"));
    auto b = openTable(QStringLiteral("summary"));
    EXPECT_EQ(b->recordCount(), 0);
    a->append();
    a->fieldByName(QStringLiteral("mygame")).setString(QStringLiteral("g1"));
    ASSERT_TRUE(a->post());
    EXPECT_EQ(b->recordCount(), 1);
    ASSERT_TRUE(b->first());
    EXPECT_EQ(b->fieldByName(QStringLiteral("mygame")).asString(), "g1");
    b->remove();
    EXPECT_EQ(a->recordCount(), 0);
    EXPECT_TRUE(a->fieldByName(QStringLiteral("mygame")).isNull());
}

TEST_F(StudyTest, BinaryColumnsKeepEveryByte) {
    auto pics = openTable(QStringLiteral("Veskpic2"));
    // 70000 bytes is more than a 16-bit length can hold. Because 7 and 256 share no factor, i*7
    // taken as a char cycles through all 256 byte values, zero included, so any dropped or altered
    // byte shows up in the comparison.
    QByteArray bytes(70000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    pics->append();
    pics->fieldByName(QStringLiteral("Picture")).setBytes(bytes);
    ASSERT_TRUE(pics->post());
    auto again = openTable(QStringLiteral("Veskpic2"));
    EXPECT_EQ(again->fieldByName(QStringLiteral("Picture")).asBytes(), bytes);
}

// Opening problems: a clear message, no crash, and the dataset stays closed.
TEST(DatabaseOpen, MissingFileWrongKeyAndMissingTableAreToldClearly) {
    // Builds a study in a temporary home, then opens databases and datasets directly, outside
    // StudyTest, with the errors captured by RecordedErrors.
    vesk::test::TempHome home;
    RecordedErrors errors;
    QString error;
    ASSERT_TRUE(createStudy(home.path(), &error));

    Database wrong;
    wrong.setFileName(home.file(QLatin1String(kMainFile)));
    wrong.setPassword("not the password");
    // A wrong password makes connect fail, names the cause in lastError and leaves the database
    // unconnected.
    EXPECT_FALSE(wrong.connect());
    EXPECT_TRUE(wrong.lastError().contains("wrong password")) << wrong.lastError().toStdString();
    EXPECT_FALSE(wrong.isConnected());

    Database missing;
    missing.setFileName(home.file(QStringLiteral("nothere.abs")));
    missing.setPassword(databasePassword());
    EXPECT_FALSE(missing.connect());
    // A failed connect to a missing file does not create that file.
    EXPECT_FALSE(QFile::exists(home.file(QStringLiteral("nothere.abs")))); // not created by a failed open
    Dataset t1, t2;
    t1.setDatabase(&missing);
    t1.setTableName(QStringLiteral("EXP"));
    t2.setDatabase(&missing);
    t2.setTableName(QStringLiteral("regs"));
    // Both datasets on the unconnected database fail to open, and the one recorded message names
    // the file.
    EXPECT_FALSE(t1.open());
    EXPECT_FALSE(t2.open());
    ASSERT_EQ(RecordedErrors::messages().size(), 1); // told once per database
    EXPECT_TRUE(RecordedErrors::messages()[0].contains("nothere.abs"))
        << RecordedErrors::messages()[0].toStdString();
    // A dataset that failed to open stays closed: moving fails, fields read as empty and post
    // returns false.
    EXPECT_FALSE(t1.isOpen());
    EXPECT_FALSE(t1.next());
    EXPECT_TRUE(t1.fieldByName(QStringLiteral("name")).asString().isEmpty());
    EXPECT_FALSE(t1.post());

    Database ok;
    ok.setFileName(home.file(QLatin1String(kMainFile)));
    ok.setPassword(databasePassword());
    ASSERT_TRUE(ok.connect());
    Dataset none;
    none.setDatabase(&ok);
    none.setTableName(QStringLiteral("zuo1"));
    // On a working connection, a table the file lacks fails to open, with a message naming the
    // table.
    EXPECT_FALSE(none.open());
    EXPECT_TRUE(RecordedErrors::messages().last().contains("zuo1"));
}

TEST_F(StudyTest, TablesCopiedAtRunTimeKeepTheirTypes) {
    Database media;
    media.setFileName(home.file(QLatin1String(kMediaFile)));
    media.setPassword(databasePassword());
    ASSERT_TRUE(media.connect());
    // copyTableStructure makes a new table, here with a space in its name, from the columns of
    // temp in the media file.
    ASSERT_TRUE(media.copyTableStructure(QStringLiteral("temp"), QStringLiteral("zuo 1")));
    EXPECT_TRUE(media.tableNames().contains("zuo 1"));
    Dataset zuo;
    zuo.setDatabase(&media);
    zuo.setTableName(QStringLiteral("zuo 1"));
    ASSERT_TRUE(zuo.open());
    // Column 2 has the blob type, and the new table's auto id starts at 1.
    EXPECT_EQ(zuo.columns()[2].type, ColumnType::Blob);
    zuo.append();
    zuo.fieldByName(QStringLiteral("info")).setString(QStringLiteral("lesson"));
    ASSERT_TRUE(zuo.post());
    EXPECT_EQ(zuo.fieldByName(QStringLiteral("id")).asInteger(), 1);
    zuo.close();
    EXPECT_TRUE(media.dropTable(QStringLiteral("zuo 1")));
    EXPECT_FALSE(media.tableExists(QStringLiteral("zuo 1")));
}
