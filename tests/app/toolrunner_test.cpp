#include "app/toolrunner.h"

#include "support/testhome.h"

#include <QDir>
#include <gtest/gtest.h>

using vesk::GetDosOutput;
using vesk::ToolOptions;

TEST(ToolRunner, ArgumentsReachTheProgramUnchangedWithNoShell) {
    // Every one of these would be changed or run by a command shell.
    const QStringList args{"a;b", "$(id)", "`id`", "x | y", "*", "'q'", "\"dq\"", "", "two words", "-n"};
    const auto r = GetDosOutput("/usr/bin/printf", QStringList{"[%s]\\n"} + args);
    ASSERT_TRUE(r.succeeded()) << r.error.toStdString();
    QString expected;
    for (const QString &a : args)
        expected += "[" + a + "]\n";
    EXPECT_EQ(r.text(), expected);
}

TEST(ToolRunner, ReportsExitStatusAndMergesBothOutputs) {
    struct Case {
        QString script;
        int exitCode;
        QString output;
    };
    const Case cases[] = {
        {"echo out; echo err 1>&2; exit 0", 0, "out\nerr\n"},
        {"echo failing 1>&2; exit 3", 3, "failing\n"},
        {"exit 1", 1, ""}, // failure with nothing printed is still failure
    };
    for (const auto &c : cases) {
        const auto r = GetDosOutput("/bin/sh", {"-c", c.script});
        EXPECT_TRUE(r.started);
        EXPECT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.script.toStdString();
        EXPECT_EQ(r.succeeded(), c.exitCode == 0);
        EXPECT_EQ(r.text(), c.output);
    }
}

TEST(ToolRunner, StopsAProgramAtTheTimeLimit) {
    ToolOptions o;
    o.timeoutMs = 300;
    const auto r = GetDosOutput("/bin/sh", {"-c", "echo started; exec sleep 30"}, o);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(r.text(), "started\n"); // what it printed before it was stopped is kept
    EXPECT_FALSE(r.error.isEmpty());
}

TEST(ToolRunner, AMissingProgramDoesNotStart) {
    const auto r = GetDosOutput("/nonexistent/vesk-tool", {"x"});
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.succeeded());
    EXPECT_TRUE(r.error.contains("vesk-tool")) << r.error.toStdString();
}

TEST(ToolRunner, LargeOutputIsReadWholeAndInputIsClosed) {
    ToolOptions o;
    o.timeoutMs = 20000;
    // More than any pipe buffer: a runner that reads only at the end would hang.
    const auto big = GetDosOutput("/usr/bin/head", {"-c", "3000000", "/dev/zero"}, o);
    ASSERT_TRUE(big.succeeded());
    EXPECT_EQ(big.output.size(), 3000000);
    // A program that reads its input sees its end at once instead of waiting.
    const auto cat = GetDosOutput("/bin/cat", {}, o);
    EXPECT_TRUE(cat.succeeded());
    EXPECT_TRUE(cat.output.isEmpty());
    o.input = "given input\n";
    EXPECT_EQ(GetDosOutput("/bin/cat", {}, o).text(), "given input\n");
}

class ToolRunnerHome : public vesk::test::HomeTest {};

TEST_F(ToolRunnerHome, StartsInTheProgramFolderUnlessTold) {
    EXPECT_EQ(QDir(GetDosOutput("/bin/pwd", {}).text().trimmed()).canonicalPath(),
              QDir(home.path()).canonicalPath());
    ToolOptions o;
    o.workingDirectory = QDir::rootPath();
    EXPECT_EQ(GetDosOutput("/bin/pwd", {}, o).text().trimmed(), "/");
}
