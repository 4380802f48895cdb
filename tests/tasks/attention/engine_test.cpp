// Whole games of the attention-training engine in virtual time: the exact display
// sequence with its times and markers, scoring, levels, points, keys, the timer,
// breaks, the end of a game, loading and recalibration, simulated participants.
#include "app/rng.h"
#include "attentiontesting.h"

#include <gtest/gtest.h>

#include <set>

using namespace vesk;
using namespace vesk::attention;
using vesk::attention::test::line;
using vesk::attention::test::Recorder;

namespace {

// Fixture for whole-game tests: one virtual clock, one Recorder on it, and an engine that each
// make call replaces.
class Game : public ::testing::Test {
  protected:
    // The pinned seed makes random lists and jitter repeat from run to run; it is unpinned
    // afterwards so that other tests draw freely.
    void SetUp() override { pinSeed(1234); }
    void TearDown() override { unpinSeed(); }

    // An engine on a hand-made list (as "Done" leaves it: out of break mode).
    AttentionEngine &make(const QMap<QString, QString> &columns, const QStringList &list = {},
                          const QString &name = QStringLiteral("ANS")) {
        // rec outlives the engines and is shared by them, so tests that call make more than once
        // clear the rec members they check.
        engine_ = std::make_unique<AttentionEngine>(rec, test::testContext());
        engine_->setDefinition(test::gameDefinition(columns, name));
        // With no list given, the engine builds its own and its break mode is left as the engine
        // sets it; with a hand-made list, break mode is cleared here so that startGame plays at
        // once.
        if (list.isEmpty()) {
            engine_->generateList();
        } else {
            engine_->list = list;
            engine_->mutableState().breakMode = false;
        }
        return *engine_;
    }
    static QStringList fieldsOf(const QString &l) { return l.split(','); }
    QStringList lineFields(int i) const { return fieldsOf(rec.lines.at(i)); }

    ScopedVirtualClock clock;
    // Declared after clock, so the clock exists when the recorder takes it.
    Recorder rec{*clock};
    // Declared last and so destroyed first, before the recorder and clock it uses.
    std::unique_ptr<AttentionEngine> engine_;
};

QStringList sameLines(int n, const QString &l) {
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << l;
    return out;
}

} // namespace

// With FixD 1 the fixation lasts 1250 ms and the word 500 ms, so the probe shows at 1750 and the
// first press lands at 2150. The feedback lasts 500 ms (2650), the jitter adds 2000 - 1250 - 400 =
// 350 and 100 more come before the cross, so it returns at 3100.
TEST_F(Game, TrialSequenceTimesMarkersAndPoints) {
    AttentionEngine &e =
        make({{"EEG", "1"}, {"Leaveon", "1"}},
             {line(1, "love", 1, 1, 1, 1), line(2, "war", 2, 2, 5, 2), line(3, "egg", 3, 1, 8, 1)});
    // startGame returns an empty string when the game starts, and otherwise the error text that
    // EmptyListAndBadLinesStartNothing checks.
    ASSERT_EQ(e.startGame(), "");
    rec.pressAfter(e, 400, 1); // correct, reward: +3
    rec.pressAfter(e, 300, 1); // wrong, cost: -1
    rec.pressAfter(e, 500, 2); // wrong, uninformative cost: -1
    const QStringList expected = {
        "0 hide Instructions", "0 show ResponseButton", "0 show Panel", "0 marker 1/2", "0 show Fixation",
        "1250 hide Fixation", "1250 marker 2/3", "1250 show Word", "1750 hide Word", "1750 marker 20/21",
        "1750 show Probe",
        // response at 2150: feedback for PrimeD, jitter 2000-1250-400, 100 ms before the cross
        "2150 hide Probe", "2150 hide Mask", "2150 marker 22/23", "2150 feedback 3", "2650 hide Word",
        "3100 show Fixation", "3100 marker 1/2", "4250 hide Fixation", "4250 marker 12/13", "4250 show Word",
        "4750 hide Word", "4750 marker 21/22", "4750 show Probe", "5050 hide Probe", "5050 hide Mask",
        "5050 marker 23/24", "5050 feedback -1", "5550 hide Word", "6200 show Fixation", "6200 marker 1/2",
        "7350 hide Fixation", "7350 show Word", "7850 hide Word", "7850 marker 20/21", "7850 show Probe",
        "8350 hide Probe", "8350 hide Mask", "8350 marker 23/24", "8350 feedback -1", "8850 hide Word",
        "8850 hide Panel", "8850 show Instructions"};
    EXPECT_EQ(rec.events, expected);

    ASSERT_EQ(rec.lines.size(), 3);
    const QStringList f = lineFields(0);
    // Fields 0 to 13 come from the context and the trial line: the trial number, sid, sida,
    // session, the time, version, definition name, then the seven line fields.
    ASSERT_EQ(f.size(), 79);
    EXPECT_EQ(f.mid(0, 14), (QStringList{"1", "12", "ABC", "3", "13/12/2026 15:30:00", "15.56", "ANS", "1",
                                         "love", "1", "1", "1", "1", "100"}));
    EXPECT_EQ(f[14], "1");    // response
    EXPECT_EQ(f[15], "0");    // level
    EXPECT_EQ(f[17], "0.00"); // accuracy before the trial
    EXPECT_EQ(f[18], "0");    // points before the trial
    EXPECT_EQ(f[26], "1");    // total trial
    EXPECT_EQ(f[27], "400");  // RT
    EXPECT_EQ(f[33], "500");  // no mask
    EXPECT_EQ(f[39], "20");   // window as stored
    EXPECT_EQ(f[78], "-999.00");
    EXPECT_EQ(lineFields(1)[17], "1.00");
    EXPECT_EQ(lineFields(1)[18], "3");
    EXPECT_EQ(lineFields(2)[17], "0.50");
    EXPECT_EQ(lineFields(2)[18], "2");
    EXPECT_EQ(lineFields(2)[27], "500");

    // +3 - 1 - 1 gives 1.
    EXPECT_EQ(e.state().totpoints, 1);
    ASSERT_EQ(rec.saves.size(), 1u);
    EXPECT_EQ(rec.saves[0].ntot, 3);
    EXPECT_EQ(rec.saves[0].points, 1);
    // Only the first of the three answers was correct.
    EXPECT_NEAR(rec.saves[0].accuracy, 1.0 / 3, 1e-12);
    // Ending the game saves once, uploads once and reports finished once.
    EXPECT_EQ(rec.uploads, 1);
    EXPECT_EQ(rec.finishedCount, 1);
    EXPECT_FALSE(e.state().playing);
}

TEST_F(Game, LabJackCodesFollowValenceFlankerAndLevel) {
    // The markers are checked by their LabJack values only; the second trial is answered with the
    // wrong button.
    AttentionEngine &e = make({{"EEG", "3"}}, {line(1, "war", 2, 1, 4, 2), line(2, "egg", 3, 1, 2, 1)});
    e.startGame();
    rec.pressAfter(e, 400, 2);
    rec.pressAfter(e, 400, 2);
    std::vector<int> values;
    for (const MarkerCode &m : rec.markers)
        values.push_back(m.labJack);
    // start, cue (valence 2, code 4: 11 + 1), probe down, correct; start, cue (3, 2: 15 + 1), probe up, error
    EXPECT_EQ(values, (std::vector<int>{2, 12, 22, 23, 2, 16, 21, 24}));
}

TEST_F(Game, FloorOfTwentyMillisecondsAndMaskInterval) {
    AttentionEngine &e = make({}, sameLines(4, line(1, "egg", 3, 1, 3, 1)));
    e.startGame();
    // A press 15 ms after the probe is under the 20 ms floor: no line is written and pi stays 0.
    rec.pressAfter(e, 15, 1);
    EXPECT_TRUE(rec.lines.isEmpty());
    EXPECT_EQ(e.state().pi, 0);
    // The press at 25 ms is the first one counted, even though it is below MinRT.
    rec.pressAfter(e, 25, 1);
    ASSERT_EQ(rec.lines.size(), 1);
    EXPECT_EQ(lineFields(0)[27], "25");
    EXPECT_FALSE(e.state().inRange); // below MinRT

    struct Case {
        int maskD, threshold, soa;
        double press;
        const char *rt;
    };
    // The clock starts at mask onset; the interval is added back. A mask interval
    // that would be negative is 0 and shortens nothing.
    const Case cases[] = {{310, 2, 200, 300, "500"}, {325, 21, 16, 300, "316"}, {100, 21, 0, 300, "300"}};
    // Each case is a fresh engine whose mask threshold comes from a loaded game; the RT is the
    // press time plus the SOA, for example 300 + 16 = 316.
    for (const Case &c : cases) {
        rec.lines.clear();
        AttentionEngine &m = make({{"MaskD", QString::number(c.maskD)}, {"mlevelchange", "-1"}});
        SavedGame g;
        g.mythreshold = c.threshold;
        ASSERT_EQ(m.loadGame(g), "");
        EXPECT_EQ(m.state().SOA, c.soa) << c.maskD;
        rec.pressAfter(m, c.press, 1);
        ASSERT_EQ(rec.lines.size(), 1);
        EXPECT_EQ(lineFields(0)[27], c.rt) << c.maskD;
        EXPECT_EQ(lineFields(0)[33], QString::number(c.soa));
    }
}

// The level rises on the answer that has ten correct answers in a row before it, whatever that
// answer is. Ten C's give only nine correct predecessors to the tenth, and after the W in the
// third and fourth patterns the count starts again.
TEST_F(Game, RunOfCorrectPredecessorsRaisesTheLevel) {
    struct Case {
        const char *pattern;
        int level, run;
    };
    const Case cases[] = {{"CCCCCCCCCCW", 1, 0},
                          {"CCCCCCCCCC", 0, 9},
                          {"CCCCCWCCCCCCCCCC", 0, 9},
                          {"CCCCCWCCCCCCCCCCC", 1, 0},
                          {"WWWWWWWWWWWW", 0, 0}};
    for (const Case &c : cases) {
        AttentionEngine &e = make({}, sameLines(30, line(1, "egg", 3, 1, 3, 1)));
        e.startGame();
        for (const char *p = c.pattern; *p; ++p)
            rec.pressAfter(e, 400, *p == 'C' ? 1 : 2);
        EXPECT_EQ(e.state().level, c.level) << c.pattern;
        EXPECT_EQ(e.state().levelchange, c.run) << c.pattern;
    }
}

TEST_F(Game, KeysTimerAndBreakMode) {
    AttentionEngine &e = make({}, sameLines(10, line(1, "egg", 3, 1, 3, 1)));
    e.startGame();
    // LeftArrow answers 1 and Slash answers 2, so the second trial is logged as wrong and corrresp
    // ends at 0.
    clock->advanceMs(400);
    EXPECT_TRUE(e.keyDown(Key::LeftArrow));
    clock->advanceMs(3000);
    e.keyDown(Key::Slash);
    ASSERT_EQ(rec.lines.size(), 2);
    EXPECT_EQ(lineFields(0)[14], "1");
    EXPECT_EQ(lineFields(1)[14], "2");
    EXPECT_EQ(e.state().corrresp, 0);

    // After the third answer pi is 3 and Space enters break mode; both the press and the arrow key
    // that follow are ignored until Space leaves it.
    e.keyDown(Key::Space); // pi 2: too early for a break
    EXPECT_FALSE(e.state().breakMode);
    rec.pressAfter(e, 400, 1);
    e.keyDown(Key::Space);
    EXPECT_TRUE(e.state().breakMode);
    ASSERT_FALSE(rec.messages.empty());
    EXPECT_EQ(rec.messages.back().kind, PlayerMessage::BreakMode);
    rec.pressAfter(e, 400, 1);
    e.keyDown(Key::LeftArrow);
    EXPECT_EQ(rec.lines.size(), 3); // ignored while paused
    e.keyDown(Key::Space);
    rec.pressAfter(e, 400, 1);
    EXPECT_EQ(rec.lines.size(), 4);

    // Function keys only: arrows do not answer; no keys at all with the mouse only.
    AttentionEngine &f = make({{"InputDev", "1"}}, sameLines(3, line(1, "egg", 3, 1, 3, 1)));
    rec.lines.clear();
    f.startGame();
    clock->advanceMs(400);
    f.keyDown(Key::LeftArrow);
    EXPECT_TRUE(rec.lines.isEmpty());
    AttentionEngine &g = make({{"InputDev", "0"}}, sameLines(3, line(1, "egg", 3, 1, 3, 1)));
    // g is never started; keyDown reports false when the input device is the mouse alone.
    EXPECT_FALSE(g.keyDown(Key::Space));
}

TEST_F(Game, TrialTimerAnswersForTheParticipant) {
    // A framewidth of 3000 starts a trial timer; when it fires first, the trial is written with
    // response 9 and counted as wrong.
    AttentionEngine &e = make({{"framewidth", "3000"}}, sameLines(3, line(1, "egg", 3, 1, 3, 1)));
    e.startGame();
    EXPECT_TRUE(rec.timerOn);
    rec.fireTimer(e);
    ASSERT_EQ(rec.lines.size(), 1);
    EXPECT_EQ(lineFields(0)[14], "9");
    EXPECT_EQ(e.state().corrresp, 0);
    EXPECT_TRUE(rec.timerOn); // restarted for the next trial

    // Only the definitions the timer is meant for answer on it.
    rec.lines.clear();
    AttentionEngine &other = make({{"framewidth", "3000"}}, sameLines(3, line(1, "egg", 3, 1, 3, 1)), "POSA");
    other.startGame();
    rec.fireTimer(other);
    // Under the name "POSA", the same timer writes no line.
    EXPECT_TRUE(rec.lines.isEmpty());
}

TEST_F(Game, BreaksFiveLeftAndEnd) {
    AttentionEngine &e = make({{"break", "2"}}, sameLines(7, line(1, "egg", 3, 1, 3, 1)));
    e.startGame();
    std::vector<int> kinds;
    // Seven answers finish the game: the engine reports finished once and stops the trial timer.
    for (int i = 0; i < 7; ++i)
        rec.pressAfter(e, 400, 1);
    for (const PlayerMessage &m : rec.messages)
        kinds.push_back(m.kind);
    EXPECT_EQ(kinds, (std::vector<int>{PlayerMessage::FiveLeft, PlayerMessage::Break, PlayerMessage::Break,
                                       PlayerMessage::Break}));
    EXPECT_TRUE(rec.messages[0].box.endsWith("You have completed 3 trials."))
        << rec.messages[0].box.toStdString();
    EXPECT_EQ(rec.lines.size(), 7);
    EXPECT_EQ(rec.finishedCount, 1);
    EXPECT_FALSE(rec.timerOn);
}

TEST_F(Game, EndAfterSavesEarlierTrialsPlusThoseOfThisRound) {
    struct Case {
        int earlier;
        int expected;
    };
    // End 30 stops a 240-trial game after 30 answers; the saved ntot adds those to the loaded
    // ones, so 0 + 30 and 100 + 30.
    for (const Case c : {Case{0, 30}, Case{100, 130}}) {
        rec.saves.clear();
        rec.lines.clear();
        AttentionEngine &e = make({{"end", "30"}});
        if (c.earlier > 0) {
            SavedGame g;
            g.ntot = c.earlier;
            e.loadGame(g);
        } else {
            e.startGame();
        }
        EXPECT_EQ(e.state().numtrials, 240);
        // Field 5 of the current line is its direction, so pressing that button is always correct.
        // The loop stops as soon as the game ends.
        for (int i = 0; i < 40 && e.state().playing; ++i) {
            const int direction = e.state().fields.value(5).toInt();
            rec.pressAfter(e, 500, direction);
        }
        EXPECT_EQ(rec.lines.size(), 30);
        ASSERT_EQ(rec.saves.size(), 1u);
        EXPECT_EQ(rec.saves[0].ntot, c.expected);
        EXPECT_EQ(lineFields(29)[26], QString::number(c.expected)); // total trial of the last line
    }
}

// The uninformative cue uses codes 7 to 12 and the informative one codes 1 to 6, hence the offset
// b of 6 or 0.
TEST_F(Game, LoadedGameWeighsRestoredMeans) {
    for (bool uninformative : {false, true}) {
        AttentionEngine &e = make({});
        e.options.uninformativeCue = uninformative;
        const int b = uninformative ? 6 : 0;
        SavedGame g;
        g.ntot = 600;
        g.level = 3;
        g.points = 40;
        g.words.positive.mean[static_cast<size_t>(1 + b)] = 500;
        ASSERT_EQ(e.loadGame(g), "");
        const GameState &s = e.state();
        EXPECT_EQ(s.level, 3);
        EXPECT_EQ(s.totpoints, 40);
        for (int k = 1; k <= 12; ++k) {
            // Loading sets counts of 100 for the six codes in use and 0 for the others.
            const int expected = (k > b && k <= b + 6) ? 100 : 0;
            EXPECT_EQ(s.words.neutral.n[static_cast<size_t>(k)], expected) << k;
            EXPECT_EQ(s.words.threat.nA[static_cast<size_t>(k)], expected) << k;
        }
        EXPECT_EQ(s.gcolor, QColor(Qt::white));
        EXPECT_EQ(s.fields.value(4).toInt(), 1 + b); // first generated line: positive word, code 1
        // One in-range trial joins the restored mean: (500 × 100 + 601) / 101 = 501 exactly, with
        // n becoming 101.
        rec.pressAfter(e, 601, 1);
        EXPECT_DOUBLE_EQ(e.state().words.positive.mean[static_cast<size_t>(1 + b)], 501.0);
        EXPECT_EQ(e.state().words.positive.n[static_cast<size_t>(1 + b)], 101);
    }
}

TEST_F(Game, RecalibrationContinuesFromTheRowJustSaved) {
    // Level 0 counts as the bias level; a target of 1.01 keeps the bias gate shut.
    AttentionEngine &e = make({{"blevelchange", "0"}, {"respwindow", "5"}, {"winaccu", "1.01"}});
    e.startGame();
    for (int i = 0; i < 10; ++i)
        rec.pressAfter(e, 400 + i * 7.5, e.state().fields.value(5).toInt());
    const ValenceTables before = e.state().words;
    EXPECT_TRUE(rec.saves.empty());
    rec.pressAfter(e, 450, e.state().fields.value(5).toInt());
    ASSERT_EQ(rec.saves.size(), 1u);
    const SavedGame &row = rec.saves[0];
    EXPECT_EQ(row.ntot, 10);
    const GameState &s = e.state();
    EXPECT_EQ(s.pi, 10);
    EXPECT_EQ(s.ntot, 0);
    EXPECT_EQ(s.biasreset, 1);
    EXPECT_EQ(s.tottrials, 0);
    EXPECT_TRUE(s.playing);
    // After saving, the live means equal the saved row, which holds the means rounded half to
    // even.
    for (size_t c = 1; c <= 12; ++c) {
        EXPECT_EQ(s.words.positive.mean[c], row.words.positive.mean[c]);
        EXPECT_EQ(s.words.positive.mean[c], roundHalfEven(before.positive.mean[c]));
    }
    ASSERT_FALSE(rec.messages.empty());
    EXPECT_EQ(rec.messages.back().kind, PlayerMessage::Recalibration);
    rec.pressAfter(e, 400, e.state().fields.value(5).toInt());
    // Numbering goes on from the saved trials: the next line is trial 11.
    EXPECT_EQ(lineFields(rec.lines.size() - 1)[0], "11");
    EXPECT_EQ(lineFields(rec.lines.size() - 1)[51], "1");
}

// After two answers the smoothed RT is (600 + 400 / 10) / 2 = 320.
TEST_F(Game, SmoothedReactionTimeRing) {
    AttentionEngine &e = make({}, sameLines(12, line(1, "egg", 3, 1, 3, 1)));
    e.startGame();
    rec.pressAfter(e, 400, 1);
    rec.pressAfter(e, 600, 1);
    EXPECT_DOUBLE_EQ(e.state().smoothrt, (600 + 400 / 10.0) / 2);
    for (int i = 0; i < 9; ++i)
        rec.pressAfter(e, 700 + i, 1);
    // The kernel is indexed from 1; the eleventh answer (700 + 8) overwrites slot 1 and the next
    // write goes to slot 2.
    EXPECT_DOUBLE_EQ(e.state().kernel[1], 708); // the eleventh replaced the first
    EXPECT_EQ(e.state().kerneli, 2);
}

TEST_F(Game, SimulatedDrawEqualToAccuracyAnswersNothing) {
    uint32_t seed = 0;
    // Searches for a seed whose first Random(100) after seeding is 96, the same value as simaccu.
    for (uint32_t s = 1; s < 100000 && !seed; ++s) {
        seedRandom(s);
        if (Random(100) == 96) seed = s;
    }
    ASSERT_NE(seed, 0u);
    pinSeed(seed);
    AttentionEngine &e = make({{"simulate", "1"}, {"simaccu", "96"}, {"framewidth", "2500"}},
                              sameLines(3, line(1, "egg", 3, 1, 3, 1)));
    e.startGame();
    rec.fireTimer(e);
    ASSERT_EQ(rec.lines.size(), 1);
    // With that draw, the simulated participant does not answer and the timer writes response 9.
    EXPECT_EQ(lineFields(0)[14], "9");
    EXPECT_EQ(e.state().corrresp, 0);
}

namespace {
// Scores a trial line as the engine does. A reward cue (code % 3 == 1) earns 3 × level + 3 when
// correct, and a cost cue (code % 3 == 2) loses level + 1 when wrong; 91 and 92 count as the
// answers 1 and 2. At level 0 this gives the +3 and -1 of the first test.
int pointsOf(const QStringList &f) {
    const int code = f[11].toInt(), direction = f[12].toInt(), response = f[14].toInt(),
              level = f[15].toInt();
    const bool correct = (direction == 1 && (response == 1 || response == 91)) ||
                         (direction == 2 && (response == 2 || response == 92));
    if (code % 3 == 1 && correct) return 3 * level + 3;
    if (code % 3 == 2 && !correct) return -(level + 1);
    return 0;
}
} // namespace

TEST_F(Game, SimulatedParticipantsAtBothSpeeds) {
    for (int speed : {1, 2}) {
        rec.lines.clear();
        rec.messages.clear();
        rec.saves.clear();
        rec.events.clear();
        rec.finishedCount = 0;
        AttentionEngine &e = make({{"simulate", QString::number(speed)},
                                   {"framewidth", "2500"},
                                   {"randomize", "1"},
                                   {"FixD", "500"},
                                   {"Leaveon", "1"},
                                   {"simaccu", "95"}});
        const double t0 = clock->nowMs();
        ASSERT_EQ(e.startGame(), "");
        // At most 400 firings; the loop stops at the first finished report.
        for (int i = 0; i < 400 && rec.finishedCount == 0; ++i)
            rec.fireTimer(e);
        const double elapsed = clock->nowMs() - t0;
        ASSERT_EQ(rec.lines.size(), 240) << speed;
        EXPECT_EQ(rec.finishedCount, 1);
        ASSERT_EQ(rec.saves.size(), 1u);
        EXPECT_EQ(rec.saves[0].ntot, 240);

        int points = 0, correct = 0, previousLevel = 0;
        std::set<QString> played;
        for (int i = 0; i < 240; ++i) {
            const QStringList f = lineFields(i);
            ASSERT_EQ(f.size(), 79);
            EXPECT_EQ(f[0].toInt(), i + 1);
            EXPECT_TRUE(f[14] == "9" || f[14] == "91" || f[14] == "92") << f[14].toStdString();
            EXPECT_EQ(f[18].toInt(), points) << "points before trial " << i + 1;
            // The accuracy field is taken before the trial: correct / i, or 0 for the first trial.
            EXPECT_EQ(f[17], twoDecimals(i ? double(correct) / i : 0.0)) << i;
            const int level = f[15].toInt();
            // The level never falls and rises by at most one per trial.
            EXPECT_GE(level, previousLevel);
            EXPECT_LE(level, previousLevel + 1);
            previousLevel = level;
            const double rt = f[27].toDouble();
            EXPECT_GE(rt, 470);
            EXPECT_LT(rt, 900);
            points += pointsOf(f);
            const int direction = f[12].toInt();
            correct += (direction == 1 && f[14] == "91") || (direction == 2 && f[14] == "92");
            // Field 7 is the line's own id, so 240 distinct ids means that each generated line was
            // played once.
            played.insert(f[7]);
        }
        EXPECT_EQ(played.size(), 240u) << "every line once";
        EXPECT_EQ(e.state().totpoints, points);
        EXPECT_GE(previousLevel, 5);
        bool anyFixation = rec.events.filter("show Fixation").size() > 0;
        // Speed 2 skips the fixation, feedback and messages, so the trial timer alone sets the
        // pace: about 240 × 2500 ms, within one interval.
        if (speed == 2) {
            EXPECT_FALSE(anyFixation);
            EXPECT_TRUE(rec.messages.empty());
            EXPECT_TRUE(rec.events.filter("feedback").isEmpty());
            // Only the trial timer paces the game.
            EXPECT_NEAR(elapsed, 240 * 2500.0, 2500.0);
        } else {
            EXPECT_TRUE(anyFixation);
            EXPECT_FALSE(rec.messages.empty()); // milestones and the five-left message
            EXPECT_GT(elapsed, 240 * 2500.0);
        }
    }

    // The same seed plays the same game.
    const QStringList first = rec.lines;
    rec.lines.clear();
    AttentionEngine &again = make({{"simulate", "2"},
                                   {"framewidth", "2500"},
                                   {"randomize", "1"},
                                   {"FixD", "500"},
                                   {"Leaveon", "1"},
                                   {"simaccu", "95"}});
    again.startGame();
    for (int i = 0; i < 400 && again.state().playing; ++i)
        rec.fireTimer(again);
    EXPECT_EQ(rec.lines, first);
}

TEST_F(Game, EmptyListAndBadLinesStartNothing) {
    AttentionEngine &e = make({}, {QStringLiteral("1,egg,3,1,3,1,100")});
    e.list.clear();
    // An empty list is refused with this text before anything is shown.
    EXPECT_EQ(e.startGame(), "Please press the new words button first and enter your words");
    e.list = {line(1, "egg", 3, 1, 3, 1), QStringLiteral("2,egg,4,1,3,1,100")};
    const QString bad = e.startGame();
    // Valence 4 in the second line is reported by line and field.
    EXPECT_TRUE(bad.contains("line 2, field 3")) << bad.toStdString();
    e.list = {QStringLiteral("1,egg,3,1,13,1")};
    // Code 13 is rejected in field 5, and the three-field line is also rejected.
    EXPECT_TRUE(e.startGame().contains("field 5"));
    e.list = {QStringLiteral("1,egg,3")};
    EXPECT_FALSE(e.startGame().isEmpty());
    // None of the failed starts begins play or produces a display call.
    EXPECT_FALSE(e.state().playing);
    EXPECT_TRUE(rec.events.isEmpty());
}

TEST_F(Game, BiasGateAtTheBiasLevel) {
    struct Case {
        double rt;
        const char *target;
        int level, run, exports;
    };
    // Level 40 = blevelchange. The refs start at the first trial's bias (0); a second
    // positive valid trial at `rt` moves posbias by (500 - rt) / 9.
    const Case cases[] = {
        {440, "0.8", 41, 0, 1},   // +6.7 ms: level up at once (and the game is exported)
        {498.5, "0.8", 40, 0, 0}, // +0.17 ms: not a whole millisecond, the run resets
        {440, "1.01", 40, 3, 0},  // accuracy below the target: the run is left alone
    };
    for (const Case &c : cases) {
        rec.exports = 0;
        AttentionEngine &e = make({{"winaccu", c.target}}, sameLines(5, line(1, "love", 1, 1, 1, 1)));
        e.startGame();
        GameState &s = e.mutableState();
        s.level = 40;
        s.levelchange = 3;
        s.accuracy = 1;
        // The first press at 500 ms sets the reference biases, which start at that trial's bias of
        // 0.
        s.ntot = 1000; // earlier rounds keep the overall band steady
        s.overall = RunningStat{500, 260000, 100};
        for (size_t k = 1; k <= 6; ++k) {
            s.words.neutral.mean[k] = s.words.threat.mean[k] = s.words.positive.mean[k] = 500;
            s.words.positive.n[k] = 1;
        }
        rec.pressAfter(e, 500, 1);
        EXPECT_DOUBLE_EQ(e.state().oldposbias, 0);
        rec.pressAfter(e, c.rt, 1);
        // For example, an RT of 440 gives (500 - 440) / 9 ≈ 6.67.
        EXPECT_NEAR(e.state().bias.posbias, (500 - c.rt) / 9, 1e-9);
        EXPECT_EQ(e.state().level, c.level) << c.rt << " " << c.target;
        EXPECT_EQ(e.state().levelchange, c.run) << c.rt << " " << c.target;
        EXPECT_EQ(rec.exports, c.exports);
    }
}

TEST_F(Game, CueShadeAndMaskThresholdFollowTheWindow) {
    // Run length 1: every answer after a correct one levels up; above the colour and
    // mask levels each level-up moves shade and threshold by the window accuracy.
    AttentionEngine &e = make({{"rlevelchange", "1"},
                               {"clevelchange", "1"},
                               {"mlevelchange", "1"},
                               {"respwindow", "2"},
                               {"blevelchange", "100"}},
                              sameLines(30, line(1, "egg", 3, 1, 3, 1)));
    e.startGame();
    std::vector<int> shades, thresholds;
    // Twenty-one correct answers, then alternating wrong and correct ones; the shade and threshold
    // are recorded from the twenty-first answer on.
    const QString pattern = QString(21, 'C') + "WCWCW";
    for (int i = 0; i < pattern.size(); ++i) {
        rec.pressAfter(e, 400, pattern[i] == 'C' ? 1 : 2);
        if (i >= 20) {
            shades.push_back(e.state().myshadechange);
            thresholds.push_back(e.state().mythreshold);
        }
    }
    // 20 level-ups at full accuracy: the shade saturates at 5 and the threshold climbs
    // to 19. From trial 21 the two-trial window decides: each level-up that follows a
    // correct answer while the window holds an error steps both back.
    EXPECT_EQ(e.state().level, 23);
    EXPECT_EQ(shades, (std::vector<int>{5, 4, 4, 3, 3, 2}));
    EXPECT_EQ(thresholds, (std::vector<int>{19, 18, 18, 17, 17, 16}));
    EXPECT_EQ(e.state().rcolor, QColor(255, 105, 105));
    EXPECT_EQ(e.state().gcolor, QColor(105, 255, 105));
}

TEST_F(Game, MilestoneMessagesByLevelProbeKindAndProgramme) {
    struct Case {
        int ttype, programme;
        bool uninformative;
    };
    for (const Case c :
         {Case{0, 155, false}, Case{1, 3002, false}, Case{1, 3003, false}, Case{0, 155, true}}) {
        rec.messages.clear();
        engine_.reset();
        // The engine is built by hand because make always uses testContext's programme of 155.
        auto ctx = test::testContext();
        ctx.programme = c.programme;
        engine_ = std::make_unique<AttentionEngine>(rec, ctx);
        engine_->setDefinition(test::gameDefinition({{"rlevelchange", "1"},
                                                     {"mlevelchange", "6"},
                                                     {"clevelchange", "7"},
                                                     {"alevelchange", "8"},
                                                     {"blevelchange", "9"},
                                                     {"ttype", QString::number(c.ttype)}}));
        engine_->options.uninformativeCue = c.uninformative;
        engine_->list = sameLines(20, line(1, "egg", 3, 1, c.uninformative ? 9 : 3, 1));
        engine_->mutableState().breakMode = false;
        AttentionEngine &e = *engine_;
        e.startGame();
        // With a run length of 1, twelve answers pass level 5 and the mask, colour, flanker and
        // bias levels 6 to 9, each giving one message; the bias level then holds the level at 9.
        for (int i = 0; i < 12; ++i)
            rec.pressAfter(e, 400, 1);
        EXPECT_EQ(e.state().level, 9); // from the bias level on, only a better bias raises it
        if (c.uninformative) {
            EXPECT_TRUE(rec.messages.empty());
            continue;
        }
        ASSERT_EQ(rec.messages.size(), 5u) << c.ttype << "/" << c.programme;
        const PlayerMessage &level5 = rec.messages[0], &mask = rec.messages[1], &colour = rec.messages[2],
                            &flankers = rec.messages[3], &bias = rec.messages[4];
        EXPECT_EQ(level5.page, "both_level5.html");
        EXPECT_EQ(mask.page, "both_level30.html");
        EXPECT_EQ(mask.colour, QColor(255, 255, 0));
        EXPECT_EQ(colour.box, "CONGRATULATIONS!! You have\n\rreached level 7 keep pushing\n\rPlease read the "
                              "instructions above\n\rfor the next part of the game");
        // Only programme 3002 gets the control page; 155 and 3003 get the active one.
        EXPECT_EQ(colour.page, c.programme == 3002 ? "control_level10.html" : "active_level10.html");
        EXPECT_EQ(flankers.page, "both_level20.html");
        EXPECT_EQ(bias.colour, QColor(0, 128, 128));
        if (c.ttype == 0) {
            EXPECT_TRUE(flankers.paragraph.contains("FOUR FLANKER ARROWS"));
            EXPECT_TRUE(mask.paragraph.endsWith("arrow becoming MASKED or HIDDEN."));
            EXPECT_EQ(level5.instFirst, 0);
        } else {
            const int shift = c.programme == 3002 ? 10 : 0; // group 2 reads the second block
            EXPECT_TRUE(level5.paragraph.isEmpty());
            EXPECT_EQ(level5.instFirst, 40 + shift);
            EXPECT_EQ(level5.instLast, 48 + shift);
            EXPECT_EQ(colour.instFirst, 60 + shift);
            EXPECT_EQ(flankers.instFirst, 80 + shift);
            EXPECT_EQ(bias.instFirst, 100 + shift);
            EXPECT_EQ(mask.instFirst, 0);
        }
    }
}

TEST_F(Game, ExperimenterLevelJumpSeedsTheStatistics) {
    AttentionEngine &e = make({}, sameLines(5, line(1, "love", 1, 1, 1, 1)));
    e.startGame();
    // The jump seeds the statistics: ntot 1000, sd 100, accuracy 0.9, and per-code counts and
    // means.
    e.jumpToLevel(25);
    rec.pressAfter(e, 480, 1);
    const GameState &s = e.state();
    EXPECT_EQ(s.level, 25);
    EXPECT_EQ(s.ntot, 1000);
    EXPECT_DOUBLE_EQ(s.overall.sd, 100);
    EXPECT_DOUBLE_EQ(s.words.neutral.mean[5], 450);
    EXPECT_DOUBLE_EQ(s.words.threat.mean[12], 550);
    EXPECT_EQ(s.words.threat.n[4], 166);
    // One correct answer after the jump gives (0.9 × 1000 + 1) / 1001.
    EXPECT_NEAR(s.accuracy, (0.9 * 1000 + 1) / 1001, 1e-12);
    // The trial was judged in range before the jump; its mean then joins the seeded
    // one, whose count the jump has set to 166.
    EXPECT_TRUE(s.inRange);
    EXPECT_NEAR(s.words.positive.mean[1], (500.0 * 165 + 480) / 166, 1e-9);
}

TEST_F(Game, ClosingMidGameSavesAndHandsOver) {
    AttentionEngine &e = make({}, sameLines(5, line(1, "egg", 3, 1, 3, 1)));
    // Closing before any play saves nothing but still reports finished.
    e.close();
    EXPECT_TRUE(rec.saves.empty()); // nothing played
    EXPECT_EQ(rec.finishedCount, 1);
    e.startGame();
    rec.pressAfter(e, 400, 1);
    rec.pressAfter(e, 400, 1);
    // Closing after two answers saves ntot 2, uploads, and reports finished a second time.
    e.close();
    ASSERT_EQ(rec.saves.size(), 1u);
    EXPECT_EQ(rec.saves[0].ntot, 2);
    EXPECT_EQ(rec.uploads, 1);
    EXPECT_EQ(rec.finishedCount, 2);
    rec.pressAfter(e, 400, 1);
    EXPECT_EQ(rec.lines.size(), 2); // a closed game takes no more answers
}

TEST_F(Game, NoRecalibrationPauseWithTheUninformativeCue) {
    // These are the columns of the recalibration test; with the uninformative cue, 15 answers
    // bring neither a save nor a pause, and biasreset stays 0.
    AttentionEngine &e = make({{"blevelchange", "0"}, {"respwindow", "5"}, {"winaccu", "1.01"}});
    e.options.uninformativeCue = true;
    e.generateList();
    ASSERT_EQ(e.startGame(), "");
    // Codes from 7 up show that the generated list uses the uninformative block.
    EXPECT_GE(e.state().fields.value(4).toInt(), 7);
    for (int i = 0; i < 15; ++i)
        rec.pressAfter(e, 450, e.state().fields.value(5).toInt());
    EXPECT_TRUE(rec.saves.empty());
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_EQ(e.state().pi, 15);
    EXPECT_EQ(e.state().biasreset, 0);
}

// A simulated participant answers in any game. Without a trial length it answers at
// its mean speed: the timer starts with the probe, at `simmeanrt`, on every trial.
TEST_F(Game, SimulatedParticipantWithoutATrialLengthAnswersAtItsMeanSpeed) {
    for (const char *speed : {"1", "2"}) {
        SCOPED_TRACE(speed);
        rec.lines.clear();
        rec.events.clear();
        AttentionEngine &e = make({{"simulate", speed}, {"framewidth", "0"}, {"simmeanrt", "650"}},
                                  sameLines(4, line(1, "egg", 3, 1, 3, 1)), "GENANSCA");
        // Times are counted from here on, so probe times and timerSince are read on the same
        // scale.
        rec.restartTime();
        ASSERT_EQ(e.startGame(), "");
        for (int t = 0; t < 4; ++t) {
            ASSERT_TRUE(rec.timerOn) << "trial " << t;
            EXPECT_EQ(rec.timerInterval, 650);
            const QStringList probes = rec.events.filter(QStringLiteral("show Probe"));
            ASSERT_EQ(probes.size(), t + 1);
            // section takes the time that starts the event text, for example "1750" in "1750 show
            // Probe".
            EXPECT_EQ(probes.last().section(' ', 0, 0).toDouble(), rec.timerSince)
                << "started with the probe";
            ASSERT_TRUE(rec.fireTimer(e));
            ASSERT_EQ(rec.lines.size(), t + 1);
            const QString response = lineFields(t)[14];
            EXPECT_TRUE(response == "91" || response == "92" || response == "9") << response.toStdString();
        }
        EXPECT_FALSE(e.state().playing) << "four simulated answers end the four-trial game";
    }
}

// Leaving break mode puts the trial's probe back and restarts the reaction-time
// clock: the time spent in break mode (and its box) is no reaction time.
TEST_F(Game, LeavingBreakModeRestartsTheClockWithTheProbeShown) {
    AttentionEngine &e = make({}, sameLines(10, line(1, "egg", 3, 1, 3, 1)));
    e.startGame();
    for (int t = 0; t < 3; ++t)
        rec.pressAfter(e, 400, 1);
    // The break starts 200 ms into the fourth trial and lasts 60 s.
    clock->advanceMs(200);
    e.keyDown(Key::Space);
    ASSERT_TRUE(e.state().breakMode);
    clock->advanceMs(60000);
    rec.events.clear();
    e.keyDown(Key::Space);
    ASSERT_FALSE(e.state().breakMode);
    EXPECT_EQ(rec.events.filter(QStringLiteral("show Probe")).size(), 1);
    rec.pressAfter(e, 300, 1);
    ASSERT_EQ(rec.lines.size(), 4);
    // The RT counts from the moment break mode ended, so it is 300 rather than about 60500.
    EXPECT_EQ(lineFields(3)[27], "300");
}
