// Idiographic word rating without widgets: pages, stored ratings, the log, the
// selection of threat and neutral words and the reading/decision split.
#include "app/clock.h"
#include "app/rng.h"
#include "tasks/questionnaires/wordrating.h"

#include <QSet>
#include <gtest/gtest.h>
#include <numeric>

using namespace vesk;
namespace wr = vesk::wordrating;

namespace {

// n words "w0" ... ; class by a callback (default: threat for even, neutral for odd lines).
wr::Session session(int n, std::function<int(int)> cls = {}, int randomize = 0) {
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("w%1,%2").arg(i).arg(cls ? cls(i) : (i % 2 ? 2 : 1));
    const kit::Checked c =
        kit::check(kit::TaskDefinition("OCASSESS", {{"trials", lines.join("\r\n") + "\r\n"},
                                                    {"randomize", QString::number(randomize)}}),
                   wr::spec());
    EXPECT_TRUE(c.ok()) << c.message.toStdString();
    return wr::Session(wr::wordsOf(c), randomize, {"12", "ABC", "3", "15.56"});
}

std::vector<int> all(int index, int rows = wr::kWordsPerPage) {
    return std::vector<int>(static_cast<size_t>(rows), index);
}

} // namespace

TEST(WordRatingPages, CountAndSlotsStayInsideTheList) {
    struct Case {
        int words, pages, lastPageSlots;
    } cases[] = {{1, 1, 1}, {15, 1, 15}, {20, 2, 5}, {30, 2, 15}, {600, 40, 15}};
    for (const Case &c : cases) {
        wr::Session s = session(c.words);
        EXPECT_EQ(s.pageCount(), c.pages) << c.words;
        for (int p = 0; p + 1 < c.pages; ++p)
            ASSERT_TRUE(s.next(all(3))) << c.words << " page " << p;
        EXPECT_EQ(s.slotsOnPage(), c.lastPageSlots) << c.words;
        EXPECT_TRUE(s.next(all(3)));
        EXPECT_TRUE(s.done());
        EXPECT_FALSE(s.next(all(3))); // no page past the last
        for (int r : s.ratings())
            EXPECT_EQ(r, 3);
    }
}

TEST(WordRatingPages, ListsOverSixHundredWordsAreRefusedAtTheCheck) {
    QStringList lines;
    for (int i = 0; i < wr::kMaxWords + 1; ++i)
        lines << QStringLiteral("w%1,1").arg(i);
    const kit::Checked c =
        kit::check(kit::TaskDefinition("OCASSESS", {{"trials", lines.join("\n")}}), wr::spec());
    EXPECT_FALSE(c.ok());
    EXPECT_TRUE(c.message.contains("OCASSESS")) << c.message.toStdString();
}

TEST(WordRatingPages, AnUnansweredRowBlocksNextAndBackKeepsAnswers) {
    wr::Session s = session(20);
    std::vector<int> page = all(0);
    page[7] = -1;
    EXPECT_FALSE(s.next(page));
    EXPECT_EQ(s.page(), 0);
    EXPECT_EQ(s.ratings()[0], wr::kUnrated); // nothing of the page stored
    page[7] = 6;
    ASSERT_TRUE(s.next(page));
    // Back from page 2 with two rows answered stores them; page 1 keeps its answers.
    std::vector<int> second = {1, 2, -1, -1, -1};
    EXPECT_TRUE(s.back(second));
    EXPECT_EQ(s.page(), 0);
    EXPECT_EQ(s.storedOnPage(7), 6);
    EXPECT_EQ(s.ratings()[15], 1);
    EXPECT_EQ(s.ratings()[16], 2);
    EXPECT_EQ(s.ratings()[17], wr::kUnrated);
    EXPECT_FALSE(s.back(all(0))); // before the first page: the instructions
}

TEST(WordRatingLog, EveryLineInPresentationOrderWithItsRating) {
    wr::Session s = session(16);
    std::vector<int> page = all(6);
    page[0] = 0; // "-3"
    page[1] = 3; // "0"
    ASSERT_TRUE(s.next(page));
    // Page 2 is not answered yet: its word is logged as unrated.
    const QStringList log = s.log("13/12/2026 10:00:00");
    ASSERT_EQ(log.size(), 16);
    EXPECT_EQ(log[0], "1,1,12,ABC,3,13/12/2026 10:00:00,15.56,w0,1,-3");
    EXPECT_EQ(log[1], "2,2,12,ABC,3,13/12/2026 10:00:00,15.56,w1,2,0");
    EXPECT_EQ(log[2].section(',', -1), "3");
    EXPECT_EQ(log[15], "16,16,12,ABC,3,13/12/2026 10:00:00,15.56,w15,2,-12");
}

TEST(WordRatingLog, AShuffledOrderIsAPermutationAndTheLogFollowsIt) {
    pinSeed(11);
    wr::Session s = session(40, {}, 1);
    unpinSeed();
    QSet<int> seen(s.order().begin(), s.order().end());
    EXPECT_EQ(seen.size(), 40);
    EXPECT_NE(s.order(), [] {
        std::vector<int> v(40);
        std::iota(v.begin(), v.end(), 0);
        return v;
    }());
    // The first row of page 1 is the word at order[0]; its rating lands on that list line.
    EXPECT_EQ(s.rowText(0), QStringLiteral("0) w%1").arg(s.order()[0]));
    std::vector<int> page = all(4);
    page[0] = 1;
    ASSERT_TRUE(s.next(page));
    EXPECT_EQ(s.ratings()[static_cast<size_t>(s.order()[0])], 1);
    const QStringList first = s.log("d").first().split(',');
    EXPECT_EQ(first[1].toInt(), s.order()[0] + 1);
    EXPECT_EQ(first[9], "-2");
}

TEST(WordSelection, ByClassAndRatingThresholds) {
    // line: class, stored index (-9 unrated)
    const std::vector<std::pair<int, int>> rows = {
        {1, 0}, {11, 2}, {1, 3}, {1, wr::kUnrated}, {2, 3}, {30, 4}, {2, 6}, {2, wr::kUnrated}, {5, 0}};
    wr::Session s = session(static_cast<int>(rows.size()), [&](int i) { return rows[size_t(i)].first; });
    for (size_t i = 0; i < rows.size(); ++i)
        s.setRating(int(i), rows[i].second);
    struct Case {
        int t, u;
        QStringList threat, neutral;
    } cases[] = {
        {0, 3, {"w0", "w3"}, {"w4"}},                         // at least "-3", at most "0"
        {2, 4, {"w0", "w1", "w3"}, {"w4", "w5"}},             // "-1", "1"
        {3, 6, {"w0", "w1", "w2", "w3"}, {"w4", "w5", "w6"}}, // unrated neutral never
    };
    for (const Case &c : cases) {
        const wr::Selection got = wr::selectWords(s, c.t, c.u, false);
        EXPECT_EQ(got.threat, c.threat) << c.t;
        EXPECT_EQ(got.neutral, c.neutral) << c.u;
    }
}

TEST(WordSelection, MatchedModeTakesTheWordFortyEightLinesOnAndStopsAtTheEnd) {
    // Class 1 on lines 0, 1 and 10; line 10 has no partner in a list of 50.
    wr::Session s = session(50, [](int i) { return i == 0 || i == 1 || i == 10 ? 1 : 2; });
    s.setRating(1, 5); // too mild: not selected
    const wr::Selection got = wr::selectWords(s, 1, 6, true);
    EXPECT_EQ(got.threat, (QStringList{"w0"}));
    EXPECT_EQ(got.neutral, (QStringList{"w48"}));
    EXPECT_EQ(got.unmatched, 1);
}

TEST(WordSplit, EachRatingValueIsDealtAlternatelyStartingWithReading) {
    wr::Session s = session(6);
    const int ratings[] = {0, 0, 6, 0, 6, wr::kUnrated};
    for (int i = 0; i < 6; ++i)
        s.setRating(i, ratings[i]);
    const wr::Split got = wr::splitForReadingAndDecision(s);
    EXPECT_EQ(got.wordReading, (QStringList{"w0,1,-3", "w2,1,3", "w3,2,-3"}));
    EXPECT_EQ(got.lexicalDecision, (QStringList{"w1,2,-3", "w4,1,3"}));
}
