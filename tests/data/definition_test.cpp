/*
 * Tests looking up task definitions by name and reading their values. findDefinition moves the
 * definitions table's current row, and a Definition reads whatever row is current, so each lookup
 * must come before the Definition it is meant to read.
 */
#include "data/definition.h"

#include "app/forms.h"
#include "data/dbform.h"
#include "studyfixture.h"

using namespace vesk;
using vesk::test::StudyForm;
using vesk::test::StudyTest;

namespace {

// Appends and posts one definition row; isi defaults to "500" and trials to empty, and a failed
// ASSERT ends only this helper, not the calling test.
void addDefinition(db::Dataset &exp, const QString &name, const QString &isi = "500",
                   const QString &trials = {}) {
    ASSERT_TRUE(exp.append());
    exp.fieldByName("name").setString(name);
    exp.fieldByName("isi").setString(isi);
    exp.fieldByName("trials").setString(trials);
    ASSERT_TRUE(exp.post());
}
} // namespace

// An exact name wins even when a longer name beginning with it was added earlier; with no exact
// match, a name beginning with the wanted text is taken, so "POSANT" finds "POSANTP" and "FLANK"
// finds "FLANKER".
TEST_F(StudyTest, FindDefinitionExactNameWinsOverEarlierLongerName) {
    StudyForm f;
    db::Dataset &exp = definitions();
    for (const char *n :
         {"POSANTP", "POSA", "DPTRAINN", "DPTRAIN", "dotpptsd", "dotp", "FLANKER", "TPOSANSSP2"})
        addDefinition(exp, n);
    struct Case {
        const char *wanted, *found;
    };
    const Case cases[] = {
        {"POSA", "POSA"},          {"DPTRAIN", "DPTRAIN"},   {"dotp", "dotp"},     {"POSANT", "POSANTP"},
        {"TPOSANS", "TPOSANSSP2"}, {"DPTRAINN", "DPTRAINN"}, {"FLANK", "FLANKER"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(findDefinition(c.wanted)) << c.wanted;
        EXPECT_EQ(Definition().name(), c.found) << c.wanted;
    }
    // Case-sensitive, and a miss leaves the current row where it was.
    for (const char *current : {"DPTRAIN", "TPOSANSSP2"})
        for (const char *missing : {"flanker", "posa", "NOSUCH", "TPOSANSSP2X", ""}) {
            ASSERT_TRUE(findDefinition(current));
            EXPECT_FALSE(findDefinition(missing)) << missing;
            EXPECT_EQ(Definition().name(), current) << missing;
        }
}

// Values are parsed from the column text, and trials splits the trial list into lines of
// comma-separated fields; a null column, an unknown column or text that is not a number throw
// DefinitionError.
TEST_F(StudyTest, DefinitionValuesAndTrialsReadWithClearErrors) {
    StudyForm f;
    db::Dataset &exp = definitions();
    addDefinition(exp, "GOOD", "250", "1,a,2\r\n2,b,3\r\n");
    addDefinition(exp, "BAD", "fast");
    ASSERT_TRUE(findDefinition("GOOD"));
    const Definition good;
    EXPECT_EQ(good.integer("isi"), 250);
    EXPECT_DOUBLE_EQ(good.decimal("isi"), 250.0);
    const auto trials = good.trials();
    ASSERT_EQ(trials.size(), 2u);
    EXPECT_EQ(trials[1].fields, (QStringList{"2", "b", "3"}));
    EXPECT_THROW(good.integer("break"), DefinitionError); // null: not a number
    EXPECT_THROW(good.text("nosuchcolumn"), DefinitionError);

    ASSERT_TRUE(findDefinition("BAD"));
    try {
        Definition().integer("isi");
        FAIL();
    } catch (const DefinitionError &e) {
        EXPECT_TRUE(e.message().contains("\"BAD\"")) << e.what();
        EXPECT_TRUE(e.message().contains("\"isi\"")) << e.what();
    }
}
