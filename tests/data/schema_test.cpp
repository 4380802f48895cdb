/*
 * Checks the study schema declarations from four sides: the compact column-list parser expands
 * ranges and shared types and rejects malformed lists, the declared tables keep their columns in a
 * fixed stored order, no table holds two names equal apart from case, and a new study reads back
 * every table exactly as declared. The last test runs on the StudyTest fixture, which has already
 * created the study and opened its main database as db.
 */
#include "data/schema.h"
#include "studyfixture.h"

#include <QSet>

using namespace vesk::db;
using vesk::test::StudyTest;

TEST(Schema, CompactColumnListsExpand) {
    const auto cols =
        parseColumns(QStringLiteral("ID auto, q1..q3 Q10 short, name text(20), tdate edate datetime"));
    QStringList names;
    for (const Column &c : cols)
        names << c.name;
    // Names before a type share it and a range expands in place, so "q1..q3 Q10 short" yields q1,
    // q2, q3 and Q10, all Short, at indexes 1 to 4, and "tdate edate datetime" puts edate at index
    // 7.
    EXPECT_EQ(names, (QStringList{"ID", "q1", "q2", "q3", "Q10", "name", "tdate", "edate"}));
    EXPECT_EQ(cols[0].type, ColumnType::AutoInc);
    EXPECT_EQ(cols[4].type, ColumnType::Short);
    EXPECT_EQ(cols[5].type, ColumnType::Text);
    EXPECT_EQ(cols[5].size, 20);
    EXPECT_EQ(cols[7].type, ColumnType::DateTime);
    // Each of these lists must throw std::logic_error: a name with no type, a type word the parser
    // does not accept, a range whose ends differ in prefix, and a range broken by a space.
    for (const char *bad : {"sid", "sid integr", "q1..r3 short", "q3..q 1 short"})
        EXPECT_THROW(parseColumns(QLatin1String(bad)), std::logic_error) << bad;
}

// Stored order is what the export walks: spot-check positions the export and the
// forms depend on, one row per table.
TEST(Schema, ColumnsInTheirStoredOrder) {
    struct Case {
        const char *table;
        int count;
        int position;
        const char *name;
        ColumnType type;
    };
    // Every row of one table repeats that table's column count, so the count is checked again on
    // each row.
    const Case cases[] = {
        {"EXP", 95, 0, "id", ColumnType::AutoInc},
        {"EXP", 95, 1, "name", ColumnType::Text},
        {"EXP", 95, 44, "somVTNC", ColumnType::Integer},
        {"EXP", 95, 81, "EEG", ColumnType::Integer},
        {"EXP", 95, 94, "heightpic", ColumnType::Integer},
        {"assess", 20, 6, "faces", ColumnType::Memo},
        {"Veskpic2", 7, 2, "fname", ColumnType::Text},
        {"regs", 156, 10, "s1t1", ColumnType::Text},
        {"regs", 156, 11, "s1t1N", ColumnType::Integer},
        {"regs", 156, 72, "t13", ColumnType::Integer},
        {"regs", 156, 120, "s10t1", ColumnType::Text},
        {"regs", 156, 155, "assessord", ColumnType::Integer},
        {"items", 226, 7, "q1", ColumnType::Short},
        {"items", 226, 203, "Q206", ColumnType::Short},
        {"items", 226, 204, "Q197", ColumnType::Short},
        {"items", 226, 205, "Q205", ColumnType::Short},
        {"items3", 207, 5, "edate", ColumnType::Date},
        {"vidrate", 69, 2, "sida", ColumnType::FixedText},
        {"CRT", 89, 6, "SET", ColumnType::Text},
        {"summary", 161, 4, "edate", ColumnType::DateTime},
        {"crtsummary", 86, 85, "sentpost", ColumnType::Text},
        {"aatsummary", 55, 54, "name", ColumnType::Text},
        {"dpsummary", 26, 25, "totcorrect", ColumnType::Integer},
    };
    for (const Case &c : cases) {
        const TableSchema *t = tableSchema(QLatin1String(c.table));
        ASSERT_NE(t, nullptr) << c.table;
        // Asserting the count first ends the case before indexing, so a shorter table is never
        // read past its end.
        ASSERT_EQ(static_cast<int>(t->columns.size()), c.count) << c.table;
        EXPECT_EQ(t->columns[static_cast<size_t>(c.position)].name, QLatin1String(c.name))
            << c.table << " " << c.position;
        EXPECT_EQ(t->columns[static_cast<size_t>(c.position)].type, c.type) << c.table << " " << c.name;
    }
}

// SQLite column names ignore case: two names differing only in case would clash.
TEST(Schema, NoTwoColumnsOfATableDifferOnlyInCase) {
    for (const TableSchema &t : studyTables()) {
        // Lower-cased names are collected per table; a later name with the same lower-case form,
        // such as Q1 after q1, fails.
        QSet<QString> seen;
        for (const Column &c : t.columns) {
            EXPECT_FALSE(seen.contains(c.name.toLower()))
                << t.name.toStdString() << "." << c.name.toStdString();
            seen.insert(c.name.toLower());
        }
    }
}

// Every table of a new study reads back with the same columns, types and sizes:
// the declared types carry the mapping through the file.
TEST_F(StudyTest, NewStudyHoldsEveryTableAsDeclared) {
    Database media;
    media.setFileName(home.file(QLatin1String(kMediaFile)));
    media.setPassword(databasePassword());
    ASSERT_TRUE(media.connect());
    int checked = 0;
    for (const TableSchema &t : studyTables()) {
        // Each declared table is read from the database its file field names: the fixture's open
        // main db or the media file connected above.
        Database &file = t.file == StudyFile::Main ? db : media;
        const auto stored = file.columns(t.name);
        ASSERT_EQ(stored.size(), t.columns.size()) << t.name.toStdString();
        for (size_t i = 0; i < stored.size(); ++i) {
            EXPECT_EQ(stored[i].name, t.columns[i].name) << t.name.toStdString();
            EXPECT_EQ(stored[i].type, t.columns[i].type)
                << t.name.toStdString() << "." << stored[i].name.toStdString();
            EXPECT_EQ(stored[i].size, t.columns[i].size)
                << t.name.toStdString() << "." << stored[i].name.toStdString();
        }
        ++checked;
    }
    // Nineteen tables are expected across both files, and the media file must hold exactly the two
    // listed tables, in this order.
    EXPECT_EQ(checked, 19);
    EXPECT_EQ(media.tableNames(), (QStringList{"temp", "veskmedia"}));
}
