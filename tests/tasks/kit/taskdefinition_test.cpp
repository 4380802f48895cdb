// The one check at Start: broken lists and fields each give one message naming
// the definition, the line and the field.
#include "tasks/kit/taskdefinition.h"

#include <gtest/gtest.h>

using namespace vesk::kit;

namespace {

// The spec is built once as a function-local static and shared by every case. "randomize" takes 0
// to 100 and falls back to "0" when empty, and "break" takes 0 to 1000. Trial lines need at least
// 4 fields, and there may be at most 3 lines. Field 3 is also limited to the codes 1 and 2 inside
// its 0 to 9 range.
const TaskSpec &spec() {
    static const TaskSpec s{
        .columns = {{"randomize", Integer, 0, 100, {}, QStringLiteral("0")}, {"break", Integer, 0, 1000}},
        .trials =
            TrialRules{.minFields = 4,
                       .maxLines = 3,
                       .fields = {{1, Integer, 1, 60000}, {2, Decimal, 0, 1}, {3, Integer, 0, 9, {1, 2}}}}};
    return s;
}

// Each definition is named "DEFX". The defaults "0" for break and "1" for randomize are both in
// range, so a case fails only on the part it changes.
TaskDefinition def(const QString &trials, const QString &brk = "0", const QString &randomize = "1") {
    return TaskDefinition("DEFX", {{"trials", trials}, {"break", brk}, {"randomize", randomize}});
}

} // namespace

TEST(TaskCheck, RefusesEachBrokenListOrFieldNamingWhere) {
    struct Case {
        const char *name;
        TaskDefinition definition;
        QString expected; // parts the message must hold
    };
    const Case cases[] = {
        {"empty list", def(""), "trial list is empty"},
        {"only a line break", def("\r\n"), "trial list is empty"},
        {"too many lines", def("a,1,0.5,1\na,1,0.5,1\na,1,0.5,1\na,1,0.5,1"), "4 lines, more than the 3"},
        {"too few fields", def("a,1,0.5,1\na,1,0.5"), "line 2, field 4"},
        {"not a whole number", def("a,1.5,0.5,1"), "line 1, field 2"},
        {"out of range", def("a,0,0.5,1"), "line 1, field 2"},
        {"decimal not a number", def("a,1,x,1"), "line 1, field 3"},
        {"code not allowed", def("a,1,0.5,1\na,1,0.5,3"), "line 2, field 4"},
        {"column not a number", def("a,1,0.5,1", "ten"), "column \"break\""},
        {"column out of range", def("a,1,0.5,1", "-1"), "column \"break\""},
    };
    for (const Case &c : cases) {
        const Checked checked = check(c.definition, spec());
        EXPECT_FALSE(checked.ok()) << c.name;
        // Every failure message must quote the definition's name as well as the place that broke.
        EXPECT_TRUE(checked.message.contains("\"DEFX\"")) << c.name << ": " << checked.message.toStdString();
        EXPECT_TRUE(checked.message.contains(c.expected)) << c.name << ": " << checked.message.toStdString();
        EXPECT_TRUE(checked.lines.empty() || !checked.ok()) << c.name;
    }
}

TEST(TaskCheck, AcceptsAGoodListWithoutItsTrailingBreakOrCarriageReturns) {
    // The list ends in "\r\n" and randomize is given as empty, so this checks line splitting, CR
    // stripping and column defaults in one pass.
    const Checked checked = check(def("a,12,0.5,1\r\nb,3.0,1,2\r\n", "0", ""), spec());
    ASSERT_TRUE(checked.ok()) << checked.message.toStdString();
    ASSERT_EQ(checked.lineCount(), 2); // the trailing break adds no trial
    EXPECT_EQ(checked.lines[0].lineNumber(), 1);
    EXPECT_EQ(checked.lines[0].integer(1), 12);
    EXPECT_EQ(checked.lines[1].integer(1), 3);  // "3.0" is a whole number
    EXPECT_EQ(checked.lines[1].text(3), "2");   // no CR left behind
    // The empty randomize column takes the spec's default "0", not the "1" that def would
    // otherwise pass.
    EXPECT_EQ(checked.integer("randomize"), 0); // empty column takes its default
    EXPECT_EQ(checked.integer("break"), 0);
    EXPECT_EQ(checked.lines[0].joined(), "a,12,0.5,1");
}
