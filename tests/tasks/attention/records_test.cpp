// Number formatting, the saved-games row and the game file record, and taking a
// game over from a file.
#include "app/rng.h"
#include "attentiontesting.h"

#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::attention;

// Each value must print with at most two decimals and about five significant digits, padded with
// zeros: 1234.567 gives "1234.60" and 12345.678 gives "12346.00". 262345.67, with six whole
// digits, switches to scientific form with four decimals.
TEST(Records, NumbersAsTheLinesWriteThem) {
    struct Case {
        double value;
        const char *text;
    };
    const Case cases[] = {{0.91666, "0.92"},        {123.456, "123.46"}, {1234.567, "1234.60"},
                          {12345.678, "12346.00"},  {-3, "-3.00"},       {0, "0.00"},
                          {-999, "-999.00"},        {9999, "9999.00"},   {452.5, "452.50"},
                          {262345.67, "2.6235E+05"}};
    for (const Case &c : cases)
        EXPECT_EQ(twoDecimals(c.value), c.text) << c.value;
    // Exact halves go to the even neighbour, so 452.5 gives 452 and 453.5 gives 454. Anything past
    // the half, such as 452.51, rounds up as usual.
    EXPECT_EQ(roundHalfEven(452.5), 452);
    EXPECT_EQ(roundHalfEven(453.5), 454);
    EXPECT_EQ(roundHalfEven(452.51), 453);
}

namespace {
// Sets a field of every kind, plus means at a few scattered codes and one word, so the round trip
// shows which values come back exactly and which come back rounded.
SavedGame sampleGame() {
    SavedGame g;
    g.sid = "12";
    g.sida = "ABC";
    g.session = "4";
    g.version = "15.56";
    g.name = "ANS";
    g.tdate = QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7));
    g.level = 14;
    g.accuracy = 0.875;
    g.points = 321;
    g.mythreshold = 3;
    g.ntot = 480;
    g.goodntot = 400;
    g.ntotflanker_CF = 25;
    g.overallrt_CF = 512.25;
    g.overallrt2_CF = 270000.5;
    g.overallrt = 530.5;
    g.overallrt2 = 290000.25;
    g.awaythreat = true;
    g.randtrain = true;
    // 452.5 is an exact half, so the row must hold it as 452, not 453.
    g.words.neutral.mean[1] = 452.5;
    g.words.threat.mean[12] = 610.4;
    g.congruent.threat.mean[4] = 480;
    g.incongruent.positive.mean[9] = 500.6;
    g.wordSet.setWord(6, "war");
    return g;
}
} // namespace

TEST(Records, SavedGameRowRoundTripWithCaseBlindNames) {
    const auto columns = summaryColumns(sampleGame());
    EXPECT_EQ(columns.size(), 23u + 9 * 12 + 15);
    QMap<QString, QString> table; // the table declares some names in another case
    // Keys are lowered here, and the lookup below lowers the asked name too, so a column reads
    // back whatever case either side uses.
    for (const auto &[name, value] : columns)
        table.insert(name.toLower(), value);
    EXPECT_EQ(table.value("meanrt1"), "452"); // whole milliseconds, half to even
    EXPECT_EQ(table.value("meanrttcf4"), "480");
    // Dates are written day/month/year with a 24-hour clock and zero-padded fields.
    EXPECT_EQ(table.value("tdate"), "13/12/2026 09:05:07");
    EXPECT_EQ(table.value("awaythreat"), "1");
    EXPECT_EQ(table.value("negw1"), "war");

    // savedGameFromColumns pulls each column by name through the callback and never sees the table
    // itself.
    const SavedGame back = savedGameFromColumns([&](const QString &c) { return table.value(c.toLower()); });
    EXPECT_EQ(back.level, 14);
    EXPECT_EQ(back.ntot, 480);
    EXPECT_DOUBLE_EQ(back.accuracy, 0.875);
    // Not every number is rounded: this sum of squares keeps its half.
    EXPECT_DOUBLE_EQ(back.overallrt2_CF, 270000.5);
    // Means come back as whole milliseconds because the row stored them rounded: 452.5 becomes
    // 452, 610.4 becomes 610 and 500.6 becomes 501.
    EXPECT_DOUBLE_EQ(back.words.neutral.mean[1], 452);
    EXPECT_DOUBLE_EQ(back.words.threat.mean[12], 610);
    EXPECT_DOUBLE_EQ(back.incongruent.positive.mean[9], 501);
    EXPECT_TRUE(back.awaythreat);
    EXPECT_FALSE(back.towardpos);
    EXPECT_EQ(back.wordSet, sampleGame().wordSet);
    EXPECT_EQ(back.tdate, sampleGame().tdate);
}

TEST(Records, GameFileLayoutAndRoundTrip) {
    GameFile g;
    g.sid = "12";
    g.sida = "ABC";
    g.level = 7;
    g.accuracy = 0.9;
    g.trials = 239;
    g.points = 55;
    g.towardpos = true;
    g.words.neutral.mean[1] = 501.234;
    g.incongruent.positive.mean[12] = 480.5;
    g.wordSet.setWord(1, "joy");
    g.version = "15.56";
    g.session = "2";
    g.date = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    g.rlevelchange = 10;
    g.respwindow = 20;
    g.overallrt = 520;
    g.overallrt2 = 280000;
    g.ntotflanker_CF = 33;
    g.biasType = "3";
    g.goodntot = 200;
    // Each value sits at a fixed index among the 151 lines.
    const QStringList l = gameFileLines(g);
    ASSERT_EQ(l.size(), 151);
    // Numbers use the same formatting as twoDecimals: 0.9 gives "0.90", 501.234 gives "501.23",
    // and 280000 gives "2.8000E+05" at index 70.
    EXPECT_EQ(l[3], "0.90");
    EXPECT_EQ(l[4], "239");
    EXPECT_EQ(l[8], "1");
    EXPECT_EQ(l[10], "501.23");
    EXPECT_EQ(l[46], "joy");
    EXPECT_EQ(l[61], "15.56");
    EXPECT_EQ(l[63], "02/01/2026 03:04:05");
    EXPECT_EQ(l[64], "10");
    EXPECT_EQ(l[68], "20");
    EXPECT_EQ(l[70], "2.8000E+05");
    EXPECT_EQ(l[142], "480.50");
    EXPECT_EQ(l[143], "33");
    EXPECT_EQ(l[149], "3");
    EXPECT_EQ(l[150], "200");
    // The lines are joined with CRLF between them, which gives 150 separators and none after the
    // last line.
    EXPECT_EQ(gameFileText(g).count("\r\n"), 150);

    GameFile back;
    ASSERT_TRUE(parseGameFile(gameFileText(g), back));
    EXPECT_EQ(back.level, 7);
    EXPECT_EQ(back.trials, 239);
    EXPECT_TRUE(back.towardpos);
    // The file kept only two decimals, so 501.234 reads back as 501.23.
    EXPECT_DOUBLE_EQ(back.words.neutral.mean[1], 501.23);
    EXPECT_DOUBLE_EQ(back.incongruent.positive.mean[12], 480.5);
    EXPECT_DOUBLE_EQ(back.overallrt2, 280000);
    EXPECT_EQ(back.date, g.date);
    EXPECT_EQ(back.wordSet, g.wordSet);
    EXPECT_EQ(back.goodntot, 200);
    GameFile none;
    // A text without its last line is refused, because the parser needs all 151 lines.
    EXPECT_FALSE(parseGameFile(l.mid(0, 150).join("\r\n"), none));
}

TEST(Records, ImportedGameContinuesWithRebuiltCounts) {
    // The pinned seed makes generateList draw the same list on every run.
    pinSeed(5);
    ScopedVirtualClock clock;
    test::Recorder rec(*clock);
    AttentionEngine played(rec, test::testContext());
    played.setDefinition(test::gameDefinition());
    played.generateList();
    played.startGame();
    for (int i = 0; i < 60; ++i)
        rec.pressAfter(played, 420 + (i % 7) * 11, played.state().fields.value(5).toInt());
    const GameFile file = played.gameFile();
    EXPECT_EQ(file.trials, 59);
    EXPECT_GE(file.level, 4);

    GameFile parsed;
    ASSERT_TRUE(parseGameFile(gameFileText(file), parsed));
    // Same context except sid "13", so it does not match the file's "12".
    AttentionEngine other(rec, [] {
        auto c = test::testContext();
        c.sid = "13";
        return c;
    }());
    other.setDefinition(test::gameDefinition());
    EXPECT_EQ(other.importGame(parsed), "This game does not belong to your code");
    EXPECT_FALSE(other.state().playing);
    // With the second argument true, the code check is skipped.
    EXPECT_EQ(other.importGame(parsed, true), ""); // developer mode takes any game

    AttentionEngine same(rec, test::testContext());
    same.setDefinition(test::gameDefinition());
    ASSERT_EQ(same.importGame(parsed), "");
    const GameState &s = same.state();
    EXPECT_TRUE(s.playing);
    EXPECT_EQ(s.level, file.level);
    EXPECT_EQ(s.totpoints, file.points);
    EXPECT_EQ(s.ntot, 59);
    // Counts per code are rebuilt from the trial total: 59 / 6 is 9 in integer division for each
    // of codes 1 to 6, and codes 7 to 12 get none. Means are compared at two decimals, since the
    // file keeps no more.
    for (size_t k = 1; k <= 12; ++k) {
        EXPECT_EQ(twoDecimals(s.words.positive.mean[k]), twoDecimals(played.state().words.positive.mean[k]))
            << k;
        EXPECT_EQ(s.words.positive.n[k], k <= 6 ? 59 / 6 : 0) << k;
    }
    EXPECT_EQ(same.words, played.words);
    unpinSeed();
}

// Numbers a game file cannot hold are refused with the line named, and the game
// being read into stays as it was.
TEST(Records, GameFileRefusesNumbersOutOfTheirRange) {
    GameFile good;
    good.sid = "12";
    good.sida = "ABC";
    good.trials = 20;
    const QStringList lines = gameFileText(good).split("\r\n");
    struct Case {
        int line; // 1-based
        const char *value;
    } cases[] = {{5, "2147483647"}, {147, "2147483647"}, {144, "2147483647"}, {5, "-1"},  {3, "nan"},
                 {4, "inf"},        {3, "1e300"},        {6, "seven"},        {147, "-5"}};
    for (const Case &c : cases) {
        QStringList bad = lines;
        ASSERT_GE(bad.size(), c.line);
        bad[c.line - 1] = QString::fromLatin1(c.value);
        GameFile current;
        current.sid = "99";
        current.level = 4;
        QString error;
        EXPECT_FALSE(parseGameFile(bad.join("\r\n"), current, &error)) << c.line << "=" << c.value;
        EXPECT_TRUE(
            error.contains(QStringLiteral("line %1 holds \"%2\"").arg(c.line).arg(QLatin1String(c.value))))
            << qPrintable(error);
        EXPECT_EQ(current.sid, "99"); // untouched
        EXPECT_EQ(current.level, 4);
    }
    GameFile read;
    // The untouched lines still parse, so each refusal above comes from the one line that was
    // replaced.
    ASSERT_TRUE(parseGameFile(lines.join("\r\n"), read));
    EXPECT_EQ(read.trials, 20);
}
