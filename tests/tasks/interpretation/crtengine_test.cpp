// Sentence interpretation training: selection, answer classes, feedback regimes,
// points, levels and trial lines of whole runs in virtual time.
#include "analysis/fields.h"
#include "app/rng.h"
#include "support/tracerecorder.h"
#include "tasks/interpretation/crtengine.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <tuple>

using namespace vesk;
using crt::Presenter;

namespace {

// Records each presenter call as a named event through TraceRecorder's log, so tests compare whole
// traces as "what=detail" strings.
struct Rec : test::TraceRecorder<Presenter> {
    void showFixation(bool on) override { log("fixation", on ? "on" : "off"); }
    void showText(Place place, const QString &text, Tone tone) override {
        // Tone becomes a prefix on the logged text: "+" for Desired, "-" for Undesired, nothing
        // otherwise; e.g. a desired "threat1" logs as "+threat1".
        const char *t = tone == Tone::Desired ? "+" : tone == Tone::Undesired ? "-" : "";
        log(place == Place::Left ? "label1" : "label2", t + text);
    }
    void showQuestion(bool on) override { log("question", on ? "on" : "off"); }
    void setQuestionCaption(const QString &caption) override { log("caption", caption); }
    void playRecording(const QString &id) override { log("play", id); }
    // Logged as trial/totpoints/level, e.g. "4/8/1" for trial 4 with 8 points at level 1.
    void showScores(const crt::Game &game, const crt::TrialShown &t) override {
        log("scores", QStringLiteral("%1/%2/%3").arg(t.trial).arg(game.totpoints).arg(game.level));
    }
    // Details of every "marker" event in the order sent; tests count codes in this list.
    QStringList markers() const {
        QStringList out;
        for (const auto &e : only("marker"))
            out << e.detail;
        return out;
    }
};

// Every text carries the position, so a trace or trial line shows which sentence and word were
// used. Position 3 gives id "103", words "threat3", "benign3", "other3", and questions "Question
// 1?" to "Question 8?".
crt::Sentence sentence(int position, const QString &ambig, int stypen = 0, const QString &set = "Q") {
    crt::Sentence s;
    s.position = position;
    s.id = QString::number(100 + position);
    s.stype = "NEUT";
    s.stypen = stypen;
    s.set = set;
    s.ambig = ambig;
    s.opt1 = QStringLiteral("threat%1").arg(position);
    s.opt2 = QStringLiteral("benign%1").arg(position);
    s.opt3 = QStringLiteral("other%1").arg(position);
    s.opt4 = QStringLiteral("fourth%1").arg(position);
    s.opt5 = QStringLiteral("third%1").arg(position);
    for (int q = 1; q <= 8; ++q)
        s.questions << QStringLiteral("Question %1?").arg(q);
    // 500 ms is the wait seen between the word and the question on a first trial.
    s.soa = 500;
    return s;
}

// Positions run 1..n and stypen equals the position, so sentence 1 gets onset marker 4
// (sentenceMarker(1)).
std::vector<crt::Sentence> table(int n) {
    std::vector<crt::Sentence> out;
    for (int i = 1; i <= n; ++i)
        out.push_back(sentence(i, QStringLiteral("The letter on the table number %1 was opened").arg(i), i));
    return out;
}

// The timings here appear in the traces: primeD 1000 is the sentence wait and maskD 200 the blank
// wait. minRT 150 and maxRT 2000 bound the in-range times. alevelchange 2 is the run of desired
// answers a level needs.
crt::Params params(int programme, int whatisit = crt::kSentenceFirst) {
    crt::Params p;
    p.name = "CRT";
    p.whatisit = whatisit;
    p.primeD = 1000;
    p.maskD = 200;
    p.ptTISI = 500;
    p.fixt = 0;
    p.randomize = 0;
    p.minRT = 150;
    p.maxRT = 2000;
    p.alevelchange = 2;
    p.alevelchangeText = "2";
    p.eeg = 3;
    p.programme = programme;
    return p;
}

// Written into every trial line; the fourth-line check finds its values in fields 3 to 5 and 7.
const kit::Stamp kStamp{"12345678", "ABC", "2", "15.56"};

// A run of the engine over `sentences` with the scenario lines given.
struct GameRun {
    // rec is declared before engine because engine is built from it, and members initialise in
    // declaration order.
    Rec rec;
    crt::Engine engine{rec};
    crt::Settings settings;
    crt::Selection selection;
    int begintrain = 0, endtrain = 0;

    // The scenario lines become a selection, and trainingRange derives begintrain/endtrain for the
    // current settings.choices. continueGame keeps the game's existing totals instead of clearing
    // them.
    crt::Engine::Start start(const crt::Params &p, const QStringList &scenario,
                             std::vector<crt::Sentence> sentences, bool continueGame = false) {
        selection = crt::buildSelection(scenario);
        crt::trainingRange(selection, settings.choices, begintrain, endtrain);
        return engine.start(p, settings, std::move(sentences), selection, begintrain, endtrain, continueGame,
                            kStamp);
    }
    // Answers so that the answer is the desired one (or not) for a yes/no trial.
    void answerYesNo(bool desired, double afterMs = 600) {
        // Virtual time moves first, so the scored reaction time equals afterMs.
        advance(afterMs);
        // resprand 1 means the threatening word was drawn; the first-trial trace then shows
        // threat1.
        const bool threat = engine.resprand() == 1;
        // threatening word: "no" (right) is desired; benign word: "yes" (left)
        const bool right = threat == desired;
        ASSERT_TRUE(engine.answer(right ? kit::MouseButton::Right : kit::MouseButton::Left));
    }
    // Static, so it reaches the fixture's clock through gClock rather than through the run.
    static void advance(double ms);
};

// Set only between SetUp and TearDown of a CrtEngine test; advance dereferences it, so
// GameRun::advance works only there.
ScopedVirtualClock *gClock = nullptr;
void GameRun::advance(double ms) {
    (*gClock)->advanceMs(ms);
}

class CrtEngine : public ::testing::Test {
  protected:
    // Pins the seed so each run draws the same words and orders; TearDown unpins it and clears
    // gClock.
    void SetUp() override {
        gClock = &clock;
        pinSeed(11);
    }
    void TearDown() override {
        unpinSeed();
        gClock = nullptr;
    }
    ScopedVirtualClock clock;
};

// Splits a trial line with the analysis parser, so quoted fields that contain commas come back
// whole; indices below are zero-based.
QStringList fields(const QString &line) {
    analysis::Fields f;
    f.split(line);
    QStringList out;
    for (int i = 0; i < f.size(); ++i)
        out << f[i].toString();
    return out;
}

} // namespace

// Training ranges are pre and pre+train times the words per sentence. "three lines" has pre 2 and
// train 2, giving 4..8 for two choices and 6..12 for three. Positions come back sorted with spaces
// ignored.
TEST(CrtSelection, BuildsFromTheScenarioLines) {
    struct Case {
        const char *name;
        QStringList lines;
        std::vector<int> positions;
        int pre, train, post;
        int begin2, end2, begin3, end3;
        bool error;
    } cases[] = {
        {"three lines", {"3,1", " 7 ,5", "2"}, {1, 2, 3, 5, 7}, 2, 2, 1, 4, 8, 6, 12, false},
        {"empty train line", {"1,2", "", "3"}, {1, 2, 3}, 2, 0, 1, 4, 4, 6, 6, false},
        {"missing lines", {"4"}, {4}, 1, 0, 0, 2, 2, 3, 3, false},
        {"blank line", {"  ", "1"}, {1}, 0, 1, 0, 0, 2, 0, 3, false},
        // a bad entry stops the building; what came before it stays
        {"not a number", {"1,2", "3,x,4", "5"}, {1, 2, 3}, 2, 1, 0, 4, 6, 6, 9, true},
    };
    for (const Case &c : cases) {
        const crt::Selection s = crt::buildSelection(c.lines);
        EXPECT_EQ(s.positions, c.positions) << c.name;
        EXPECT_EQ(s.error.isEmpty(), !c.error) << c.name;
        EXPECT_EQ(std::tuple(s.pre, s.train, s.post), std::tuple(c.pre, c.train, c.post)) << c.name;
        int b = -1, e = -1;
        crt::trainingRange(s, crt::Choices::Two, b, e);
        EXPECT_EQ(std::pair(b, e), std::pair(c.begin2, c.end2)) << c.name;
        crt::trainingRange(s, crt::Choices::Three, b, e);
        EXPECT_EQ(std::pair(b, e), std::pair(c.begin3, c.end3)) << c.name;
        // Sentinel values show that the One-choice call writes nothing.
        b = 77, e = 88; // one choice keeps the range it had
        crt::trainingRange(s, crt::Choices::One, b, e);
        EXPECT_EQ(std::pair(b, e), std::pair(77, 88)) << c.name;
    }
    // entries joins the numbers of all lines in order, skipping empty lines: "3,1", "" and "2"
    // give "3,1,2".
    EXPECT_EQ(crt::buildSelection({"3,1", "", "2"}).entries, "3,1,2");
}

TEST(CrtTables, MarkersWordsAndCaptions) {
    // stypen values without a marker of their own, such as 0, 2 and -1, map to 3.
    const std::pair<int, int> onsets[] = {{0, 3},  {1, 4},  {15, 4},  {9, 5},  {13, 5},
                                          {19, 5}, {10, 6}, {16, 6},  {11, 7}, {17, 7},
                                          {12, 8}, {14, 9}, {18, 10}, {2, 3},  {-1, 3}};
    for (auto [stypen, marker] : onsets)
        EXPECT_EQ(crt::sentenceMarker(stypen), marker) << stypen;
    // Unknown set codes, including lowercase "q" and the empty string, give option 0 and marker 0.
    struct SetCase {
        const char *set;
        int option, marker;
    } sets[] = {{"Q", 2, 12},  {"WN", 1, 11}, {"S", 5, 13},  {"XNU", 2, 14}, {"TI", 5, 15},
                {"ZP", 3, 16}, {"UN", 1, 17}, {"ZI", 5, 18}, {"q", 0, 0},    {"", 0, 0}};
    for (const SetCase &c : sets) {
        EXPECT_EQ(crt::setWord(c.set).option, c.option) << c.set;
        EXPECT_EQ(crt::setWord(c.set).marker, c.marker) << c.set;
    }
    const crt::Sentence s = sentence(1, "x");
    // Index 0 and index 7 get the bracketed answer labels and others get none. With the third
    // argument true, the index is ignored and the last argument picks Question 4 (0) or Question 7
    // (1).
    EXPECT_EQ(crt::questionCaption(s, 0, false, 0), "Question 1? (related) / (unrelated)");
    EXPECT_EQ(crt::questionCaption(s, 1, false, 0), "Question 2?");
    EXPECT_EQ(crt::questionCaption(s, 7, false, 0), "Question 8? (correct) / (incorrect)");
    EXPECT_EQ(crt::questionCaption(s, 0, true, 0), "Question 4?");
    EXPECT_EQ(crt::questionCaption(s, 0, true, 1), "Question 7?");
    // Programmes 600 and 650 give answer-dependent feedback, 601 and 651 random feedback, and 300
    // none.
    EXPECT_EQ(crt::regimeFor(600), crt::Regime::AnswerDependent);
    EXPECT_EQ(crt::regimeFor(650), crt::Regime::AnswerDependent);
    EXPECT_EQ(crt::regimeFor(601), crt::Regime::RandomFeedback);
    EXPECT_EQ(crt::regimeFor(651), crt::Regime::RandomFeedback);
    EXPECT_EQ(crt::regimeFor(300), crt::Regime::None);
}

TEST(CrtLineFormat, NumbersAndTexts) {
    struct Num {
        double v;
        int precision, decimals;
        const char *text;
    } nums[] = {{523.456, 5, 0, "523"},          {523.5, 5, 0, "524"},   {0.666666, 5, 2, "0.67"},
                {1234.567, 5, 2, "1234.60"},     {10000, 5, 0, "10000"}, {3000523.4, 7, 0, "3000523"},
                {12000600, 7, 0, "1.20006E+07"}, {0, 5, 2, "0.00"},      {-0.001, 5, 0, "0"}};
    // Precision limits significant digits before decimals apply. 1234.567 at precision 5 becomes
    // 1234.6, printed as "1234.60". 12000600 needs more than 7 digits and switches to exponent
    // form. -0.001 prints as "0" without a sign.
    for (const Num &n : nums)
        EXPECT_EQ(crt::fixedText(n.v, n.precision, n.decimals), n.text) << n.v;
    struct Text {
        const char *in, *out;
    } texts[] = {{"plain words", "plain words"},
                 {"after dinner, the door", "\"after dinner, the door\""},
                 {"he said \"no\", then left", "'he said \"no\", then left'"},
                 {"'tis late", "\"'tis late\""},
                 {"line\nbreak", "line break"}};
    // Text with a comma is wrapped in double quotes, or in single quotes if it already contains a
    // double quote; line breaks become spaces.
    for (const Text &t : texts)
        EXPECT_EQ(crt::lineField(t.in), t.out) << t.in;
}

// One full two-pass answer-dependent run over three sentences. It checks the first trial's exact
// trace, the points and level, the answer-class counts, the markers and one trial line field by
// field.
TEST_F(CrtEngine, AnswerDependentRunTracesEveryStepAndScoresPointsAndLevels) {
    GameRun run;
    ASSERT_EQ(run.start(params(600), {"", "1,2,3", ""}, table(3)), crt::Engine::Start::Started);
    // first trial: 500 ms pause, fixation, sentence, mask, word, SOA, question
    QStringList head;
    // Each event becomes "atMs what=detail" so the whole first trial compares as one list.
    for (const auto &e : run.rec.events)
        head << QStringLiteral("%1 %2=%3").arg(e.atMs).arg(e.what, e.detail);
    // The drawn word depends on the seed, so the expected word and marker lines branch on
    // resprand.
    const bool threat = run.engine.resprand() == 1;
    const QStringList expected = {"0 question=off",
                                  "0 wait=500",
                                  "500 marker=2", // LabJack fixation code
                                  "500 fixation=on",
                                  "500 wait=500",
                                  "1000 fixation=off",
                                  "1000 caption=Question 1? (related) / (unrelated)",
                                  "1000 label1=The letter on the table number 1 was opened",
                                  "1000 marker=4", // STYPEN 1
                                  "1000 wait=1000",
                                  "2000 label1=",
                                  "2000 wait=200",
                                  threat ? "2200 label1=threat1" : "2200 label1=benign1",
                                  threat ? "2200 marker=11" : "2200 marker=12",
                                  "2200 wait=500", // the sentence's SOA on the first trial
                                  "2700 question=on",
                                  "2700 marker=21"};
    EXPECT_EQ(head, expected);

    // desired, desired, desired, undesired, desired, desired
    const bool pattern[] = {true, true, true, false, true, true};
    // Six answers cover three sentences in two passes; the run finishes after the last one.
    for (bool desired : pattern)
        run.answerYesNo(desired, 600);
    EXPECT_EQ(run.rec.finishedCount, 1);
    EXPECT_FALSE(run.engine.running());
    ASSERT_EQ(run.rec.lines.size(), 6);

    // every sentence twice, once with each word, both passes in the same order
    std::map<QString, std::set<QString>> words;
    QStringList positions;
    for (const QString &line : run.rec.lines) {
        const QStringList f = fields(line);
        ASSERT_EQ(f.size(), 70) << line.toStdString();
        // Field 2 is the sentence position and field 16 which word was shown (0 or 1).
        words[f[2]].insert(f[16]);
        positions << f[2];
    }
    EXPECT_EQ(positions, (QStringList{"1", "2", "3", "1", "2", "3"}));
    for (const auto &[pos, shown] : words)
        EXPECT_EQ(shown, (std::set<QString>{"0", "1"})) << pos.toStdString();

    const crt::Game &g = run.engine.game();
    // Each desired answer earns 3 points and the undesired one costs 1: 5 × 3 − 1 = 14.
    EXPECT_EQ(g.totpoints, 3 + 3 + 3 - 1 + 3 + 3);
    // pairs of desired answers: 2nd, 3rd (level 1 at 2), the undesired 4th
    // breaks the run, 6th follows the 5th
    EXPECT_EQ(g.level, 1);
    EXPECT_EQ(g.levelchange, 1);
    EXPECT_EQ(g.tottrials, 3);
    // Desired classes are "no" to Neg plus "yes" to Pos; five answers were desired, one was not.
    EXPECT_EQ(g.stats.cN[crt::Neg] + g.stats.cY[crt::Pos], 5);
    EXPECT_EQ(g.stats.cY[crt::Neg] + g.stats.cN[crt::Pos], 1);
    // Every answer took 600 ms, inside 150..2000, so the overall mean is 600.
    EXPECT_DOUBLE_EQ(g.overallrt, 600);

    // markers: fixation, onset, word, question, answer class, feedback per trial
    const QStringList m = run.rec.markers();
    // Six trials each send "2" and "21" once. The answer markers split as five "19" and one "18",
    // following the five desired answers and the one undesired answer.
    EXPECT_EQ(m.count("2"), 6);
    EXPECT_EQ(m.count("21"), 6);
    EXPECT_EQ(m.count("19"), 5);
    EXPECT_EQ(m.count("18"), 1);
    EXPECT_EQ(m.count("16") + m.count("17"), 5); // desired classes 3 and 4
    EXPECT_EQ(m.count("14") + m.count("15"), 1);

    // the fourth line, field by field where it matters
    const QStringList f = fields(run.rec.lines[3]);
    EXPECT_EQ(f.mid(0, 6), (QStringList{"4", "0", "1", "12345678", "ABC", "2"}));
    EXPECT_EQ(f.mid(7, 4), (QStringList{"15.56", "CRT", "NEUT", "1"}));
    EXPECT_EQ(f[11], "The letter on the table number 1 was opened");
    EXPECT_EQ(f.mid(12, 4), (QStringList{"threat1", "benign1", "other1", "fourth1"}));
    EXPECT_EQ(f[20], "2");                // feedback shown
    const int cls = f[16] == "1" ? 1 : 2; // undesired: yes to threat or no to benign
    // Field 25 packs class × 1000000 + RT; e.g. class 2 at 600 ms gives 2000600.
    EXPECT_EQ(f[25], QString::number(cls * 1000000 + 600));
    EXPECT_EQ(f.mid(26, 8), (QStringList{"600", "4", "600", "0", "8", "1", "1", "4"}));
    EXPECT_EQ(f[64], "500"); // first fixation
    EXPECT_EQ(f[65], "third1");
    EXPECT_EQ(f.mid(66), (QStringList{"0", "0", "0", "0"}));

    // later trials: 2500 - RT - previous fixation, then a 100 ms lead for markers
    const auto waits = run.rec.only("wait");
    bool sawCycle = false;
    // Only the presence of the 1900 ms wait is checked, not its place in the sequence.
    for (size_t i = 0; i + 1 < waits.size(); ++i)
        if (waits[i].detail == "1900") sawCycle = true; // 2500 - 600 - 0 after the first answer
    EXPECT_TRUE(sawCycle);
}

// Field 20 is 2 on trials that showed feedback and 1 otherwise. With pre "1" and train "2" the
// two-choice range is 2..4, so trials 3 and 4 get feedback. Only answer-dependent feedback earns
// points, 3 per desired answer.
TEST_F(CrtEngine, FeedbackRegimesAndTheTrainingRange) {
    struct Case {
        const char *name;
        int programme;
        QStringList scenario;
        QString feedbackFields; // field 21 of each line
        int points;
        int marker21; // markers 21: question onsets + random-feedback markers
    } cases[] = {
        {"answer-dependent, train only", 600, {"1", "2", ""}, "1,1,2,2", 3 + 3, 4},
        {"answer-dependent, empty train line", 600, {"1,2", "", ""}, "1,1,1,1", 0, 4},
        // random feedback also on the trial whose npir equals endtrain
        {"random feedback, empty train line", 601, {"1,2", "", ""}, "1,1,1,1", 0, 8},
        {"random feedback, train", 651, {"1", "2", ""}, "1,1,2,2", 0, 8},
        {"no feedback", 300, {"", "1,2", ""}, "1,1,1,1", 0, 4},
    };
    for (const Case &c : cases) {
        GameRun run;
        ASSERT_EQ(run.start(params(c.programme), c.scenario, table(2)), crt::Engine::Start::Started)
            << c.name;
        // Two sentences in two passes give four trials, all answered as desired.
        for (int i = 0; i < 4; ++i)
            run.answerYesNo(true);
        QStringList fb;
        for (const QString &line : run.rec.lines)
            fb << fields(line)[20];
        EXPECT_EQ(fb.join(','), c.feedbackFields) << c.name;
        EXPECT_EQ(run.engine.game().totpoints, c.points) << c.name;
        // Under random feedback the count doubles, from four question onsets to eight markers
        // "21".
        EXPECT_EQ(run.rec.markers().count("21"), c.marker21) << c.name;
    }
    // Random feedback with an empty train line: the one trial whose npir equals
    // begintrain (= endtrain = 2) gets feedback.
    GameRun once;
    ASSERT_EQ(once.start(params(601), {"1", "", "2"}, table(2)), crt::Engine::Start::Started);
    for (int i = 0; i < 4; ++i)
        once.answerYesNo(true);
    QStringList fb;
    for (const QString &line : once.rec.lines)
        fb << fields(line)[20];
    // With two sentences, the third trial is the one marked 2.
    EXPECT_EQ(fb.join(','), "1,1,2,1");
}

TEST_F(CrtEngine, LevelRisesAtTheFirstFeedbackTrialOnceTheRunOfDesiredAnswersIsLongEnough) {
    // pre "1,2", train "3": feedback on trials 5 and 6 only; the run of desired
    // answers passes the target (2) on trials 3 and 4 without feedback.
    GameRun run;
    // pre "1,2" and train "3" give the two-choice range 4..6, so only trials 5 and 6 fall inside
    // it.
    ASSERT_EQ(run.start(params(600), {"1,2", "3", ""}, table(3)), crt::Engine::Start::Started);
    for (int i = 0; i < 6; ++i)
        run.answerYesNo(true);
    QStringList levels;
    for (const QString &line : run.rec.lines)
        levels << fields(line)[31];
    // Field 31 is the level. It stays 0 through trial 4 despite four desired answers and rises
    // only at trial 5. The points are 2 feedback trials × 3 = 6.
    EXPECT_EQ(levels.join(','), "0,0,0,0,1,1");
    EXPECT_EQ(run.engine.game().totpoints, 6);
}

// RTs under 20 ms and presses with no answer meaning are refused and leave no line. Scored RTs are
// capped at 10000. Only RTs strictly between minRT and maxRT enter the overall mean in field 35.
TEST_F(CrtEngine, ReactionTimeFloorCapAndRange) {
    GameRun run;
    crt::Params p = params(300);
    p.minRT = 200;
    p.maxRT = 1000;
    ASSERT_EQ(run.start(p, {"1,2,3", "", ""}, table(3)), crt::Engine::Start::Started);
    // 19 ms is still under the 20 ms floor.
    run.advance(19);
    EXPECT_FALSE(run.engine.answer(kit::MouseButton::Left));   // under the floor: nothing changes
    EXPECT_FALSE(run.engine.answer(kit::MouseButton::Middle)); // no answer of its own
    EXPECT_TRUE(run.rec.lines.isEmpty());
    run.advance(1);
    EXPECT_TRUE(run.engine.answer(kit::MouseButton::Left)); // exactly 20 ms is scored
    run.answerYesNo(true, 200);                             // MinRT itself: not in range
    run.answerYesNo(true, 12000);                           // capped at 10000
    run.answerYesNo(true, 1000);                            // MaxRT itself: not in range
    run.answerYesNo(true, 400);                             // in range
    ASSERT_EQ(run.rec.lines.size(), 5);
    QStringList rts, overall;
    for (const QString &line : run.rec.lines) {
        rts << fields(line)[28];
        overall << fields(line)[35];
    }
    EXPECT_EQ(rts.join(','), "20,200,10000,1000,400");
    // Of 20, 200, 10000, 1000 and 400, only 400 lies strictly inside 200..1000, so the overall
    // mean is 0 until the last trial.
    EXPECT_EQ(overall.join(','), "0,0,0,0,400");
    // yes/no means take every trial, in range or not
    const crt::Stats &st = run.engine.game().stats;
    // Each class mean times its count restores that class's total time, so the sum must equal all
    // five scored RTs.
    const double sum = st.rtY[crt::Pos] * st.cY[crt::Pos] + st.rtN[crt::Neg] * st.cN[crt::Neg] +
                       st.rtY[crt::Neg] * st.cY[crt::Neg] + st.rtN[crt::Pos] * st.cN[crt::Pos];
    EXPECT_NEAR(sum, 20 + 200 + 10000 + 1000 + 400, 1e-6);
}

// Three choices show each word in its own pass: two sentences × three passes = six trials, all
// answered with a left press.
TEST_F(CrtEngine, ThreeChoicesShowEveryWordOnceInThreePasses) {
    GameRun run;
    run.settings.choices = crt::Choices::Three;
    ASSERT_EQ(run.start(params(300), {"2,1", "", ""}, table(2)), crt::Engine::Start::Started);
    for (int i = 0; i < 6; ++i) {
        run.advance(500);
        ASSERT_TRUE(run.engine.answer(kit::MouseButton::Left)) << i;
    }
    EXPECT_EQ(run.rec.finishedCount, 1);
    std::map<QString, std::set<QString>> words;
    for (const QString &line : run.rec.lines)
        words[fields(line)[2]].insert(fields(line)[16]);
    EXPECT_EQ(words.size(), 2u);
    for (const auto &[pos, shown] : words)
        EXPECT_EQ(shown, (std::set<QString>{"0", "1", "2"})) << pos.toStdString();
    // the third word counts in no yes/no class
    const crt::Stats &st = run.engine.game().stats;
    // Only the four trials showing the first or second word are counted; the two third-word trials
    // fall in no yes/no class.
    EXPECT_EQ(st.cY[crt::Pos] + st.cY[crt::Neg] + st.cN[crt::Pos] + st.cN[crt::Neg], 4);
}

// In two-word mode the class is 5 + 2 × resprand, plus 1 for a right press. E.g. resprand 1 with a
// right press gives class 8.
TEST_F(CrtEngine, TwoWordAnswersFallIntoTheirSideAndWordClasses) {
    GameRun run;
    crt::Params p = params(600, crt::kSentenceThenTwoWords);
    ASSERT_EQ(run.start(p, {"", "1,2,3", ""}, table(3)), crt::Engine::Start::Started);
    std::map<int, int> classes;
    int negChosen = 0;
    for (int i = 0; i < 6; ++i) {
        // 100 ms is under minRT 150 but above the 20 ms floor, so it is scored yet out of range.
        run.advance(i == 0 ? 100 : 700); // the first answer is out of range
        const int r = run.engine.resprand();
        const bool left = i % 2 == 0;
        ASSERT_TRUE(run.engine.answer(left ? kit::MouseButton::Left : kit::MouseButton::Right));
        const int cls = fields(run.rec.lines.back())[25].toInt() / 1000000;
        EXPECT_EQ(cls, 5 + 2 * r + (left ? 0 : 1));
        ++classes[cls];
        if (cls == 6 || cls == 7) ++negChosen;
    }
    const crt::Stats &st = run.engine.game().stats;
    EXPECT_EQ(st.cLeft[crt::Neu], classes[5]);
    EXPECT_EQ(st.cRight[crt::Neg], classes[6]);
    EXPECT_EQ(st.cLeft[crt::Neg], classes[7]);
    EXPECT_EQ(st.cRight[crt::Neu], classes[8]);
    // the out-of-range first answer is counted but its time is not averaged
    const int inRange =
        st.cLeftR[crt::Neu] + st.cRightR[crt::Neg] + st.cLeftR[crt::Neg] + st.cRightR[crt::Neu];
    EXPECT_EQ(inRange, 5);
    // With five in-range answers at 700 ms, each mean is either 0 (empty class) or 700.
    for (const auto *m : {&st.rtLeft, &st.rtRight})
        for (double v : *m)
            EXPECT_TRUE(v == 0 || v == 700) << v;
    // desired: the comparison word (classes 5 and 8)
    EXPECT_EQ(run.engine.game().totpoints, 3 * (classes[5] + classes[8]) - negChosen);
}

// A selection naming no position in the table gives NothingSelected, and an empty table gives
// NoSentences. In both cases nothing is presented and the engine does not run.
TEST_F(CrtEngine, NothingSelectedStartsNothing) {
    struct Case {
        const char *name;
        QStringList scenario;
        int sentences;
        crt::Engine::Start result;
    } cases[] = {
        {"positions beyond the table", {"7,9", "", ""}, 3, crt::Engine::Start::NothingSelected},
        {"empty selection", {"", "", ""}, 3, crt::Engine::Start::NothingSelected},
        {"empty table", {"1", "", ""}, 0, crt::Engine::Start::NoSentences},
    };
    for (const Case &c : cases) {
        GameRun run;
        EXPECT_EQ(run.start(params(600), c.scenario, table(c.sentences)), c.result) << c.name;
        EXPECT_TRUE(run.rec.events.empty()) << c.name;
        EXPECT_FALSE(run.engine.running()) << c.name;
    }
}

TEST_F(CrtEngine, OrderCoversEveryTablePositionAndOnlyThose) {
    // For each randomize mode, 0 included, the order must be a permutation of positions 1 to 7.
    for (int randomize : {1, 2, 3, 5, 0}) {
        GameRun run;
        crt::Params p = params(300);
        p.randomize = randomize;
        QStringList all;
        for (int i = 1; i <= 7; ++i)
            all << QString::number(i);
        ASSERT_EQ(run.start(p, {all.join(','), "", ""}, table(7)), crt::Engine::Start::Started);
        std::vector<int> seen(run.engine.order().begin(), run.engine.order().end());
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7})) << randomize;
    }
}

// Commas in the sentence and the first word must not shift later fields: the line still has 70
// fields, and the texts come back quoted.
TEST_F(CrtEngine, SentenceWithCommasKeepsEveryFieldInPlace) {
    GameRun run;
    auto sentences = table(1);
    sentences[0].ambig = "When you came home, the lights were off, and it was quiet";
    sentences[0].opt1 = "alone, scared";
    ASSERT_EQ(run.start(params(300), {"1", "", ""}, sentences), crt::Engine::Start::Started);
    run.answerYesNo(true);
    const QStringList f = fields(run.rec.lines[0]);
    ASSERT_EQ(f.size(), 70);
    EXPECT_EQ(f[11], "\"When you came home, the lights were off, and it was quiet\"");
    EXPECT_EQ(f[12], "\"alone, scared\"");
    EXPECT_EQ(f[13], "benign1");
    EXPECT_EQ(f[69], "0");
}

// The game is loaded with 40 trials, 17 points and level 2 before a continued start. The train
// line "1" puts the single trial in range, so one desired answer adds 3 points for 20. The line's
// trial counter restarts at 1.
TEST_F(CrtEngine, ALoadedGameCarriesOnFromItsTotals) {
    GameRun run;
    crt::Game &g = run.engine.game();
    g.ntot = 40;
    g.totpoints = 17;
    g.level = 2;
    g.stats.cY[crt::Pos] = 5;
    ASSERT_EQ(run.start(params(600), {"", "1", ""}, table(1), true), crt::Engine::Start::Started);
    run.answerYesNo(true, 500);
    const QStringList f = fields(run.rec.lines[0]);
    EXPECT_EQ(f[0], "1");
    EXPECT_EQ(f[30], "20"); // points carried on
    EXPECT_EQ(f[33], "41"); // ntot + this trial
    EXPECT_EQ(run.engine.game().level, 2);
    // a new game clears them
    GameRun fresh;
    // The same loaded totals, started with continueGame false, are cleared to zero.
    fresh.engine.game() = g;
    ASSERT_EQ(fresh.start(params(600), {"", "1", ""}, table(1), false), crt::Engine::Start::Started);
    EXPECT_EQ(fresh.engine.game().totpoints, 0);
    EXPECT_EQ(fresh.engine.game().ntot, 0);
    EXPECT_EQ(fresh.engine.game().stats.cY[crt::Pos], 0);
}

TEST_F(CrtEngine, LinesOfEveryDefinitionRouteToTheInterpretationTable) {
    // Field 8 carries the definition name. The comma-laden sentence checks that quoting keeps that
    // field in place for routing.
    for (const char *name : {"CRT", "CRTSPACT", "CRTSPPLC", "CRTDEPACT", "CRTPRAC"}) {
        GameRun run;
        crt::Params p = params(650);
        p.name = name;
        auto sentences = table(1);
        sentences[0].ambig = "At the party, everyone turned round, then laughed";
        ASSERT_EQ(run.start(p, {"1", "", ""}, sentences), crt::Engine::Start::Started);
        run.answerYesNo(true);
        analysis::Fields f;
        f.split(run.rec.lines.value(0));
        EXPECT_EQ(f[8].toString(), name);
        EXPECT_EQ(analysis::routeLine(f).kind, analysis::Kind::Interp) << name;
    }
}

// breakEvery 2 sends the break message after every second trial line, before the next fixation.
// Five answers therefore give two breaks.
TEST_F(CrtEngine, BreaksComeEveryBreakTrials) {
    GameRun run;
    crt::Params p = params(300);
    p.breakEvery = 2;
    ASSERT_EQ(run.start(p, {"1,2,3", "", ""}, table(3)), crt::Engine::Start::Started);
    for (int i = 0; i < 5; ++i)
        run.answerYesNo(true);
    const auto messages = run.rec.only("message");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].detail, crt::kBreakText);
    // after the second and the fourth answer, before the next fixation
    QStringList order;
    for (const auto &e : run.rec.events)
        if (e.what == "line" || e.what == "message" || (e.what == "fixation" && e.detail == "on"))
            order << e.what;
    // (three sentences, two passes: a sixth trial is on its way)
    EXPECT_EQ(
        order.join(' ').toStdString(),
        "fixation line fixation line message fixation line fixation line message fixation line fixation");
}

// leftClass -1 and -2 are test-only sentinels. -1 means a "yes" to the shown word (class 1 or 4 by
// word). -2 means the left word's two-word class (7 or 5). Other values are the class expected
// outright.
TEST_F(CrtEngine, EachDisplayModePresentsItsWords) {
    // {mode, choices, set code}; the expected trace from the end of the first
    // fixation to the question, with T/B standing for the threatening and the
    // benign word in the order the drawn word puts them.
    struct Case {
        const char *name;
        int whatisit;
        crt::Choices choices;
        const char *set;
        QStringList trace;
        const char *leftMarker; // the answer marker of a left press ("" none)
        int leftClass;
    } cases[] = {
        {"word first",
         crt::kWordFirst,
         crt::Choices::Two,
         "Q",
         {"label1=W", "wait=1000", "label1=S", "wait=500", "question=on"},
         "",
         -1},
        {"two words, then the sentence",
         crt::kTwoWordsFirst,
         crt::Choices::Two,
         "Q",
         {"label1=L", "label2=R", "wait=1000", "label2=", "label1=S", "wait=500", "question=on"},
         "",
         -2},
        {"sentence, then two words",
         crt::kSentenceThenTwoWords,
         crt::Choices::Two,
         "Q",
         {"label1=S", "wait=1000", "label1=L", "label2=R", "wait=500", "question=on"},
         "",
         -2},
        {"one word, threatening set",
         crt::kSentenceFirst,
         crt::Choices::One,
         "R",
         {"label1=S", "marker=4", "wait=1000", "label1=", "wait=200", "label1=threat1", "marker=11",
          "wait=500", "question=on"},
         "19",
         1},
        {"one word, third-word set",
         crt::kSentenceFirst,
         crt::Choices::One,
         "S",
         {"label1=S", "marker=4", "wait=1000", "label1=", "wait=200", "label1=third1", "marker=13",
          "wait=500", "question=on"},
         "20",
         0},
        {"one word, unknown set",
         crt::kSentenceFirst,
         crt::Choices::One,
         "none",
         {"label1=S", "marker=4", "wait=1000", "label1=", "wait=200", "label1=", "wait=500", "question=on"},
         "19",
         0},
        {"no presentation", 0, crt::Choices::Two, "Q", {"wait=500", "question=on"}, "", -1},
    };
    for (const Case &c : cases) {
        GameRun run;
        run.settings.choices = c.choices;
        auto sentences = table(1);
        sentences[0].set = c.set;
        ASSERT_EQ(run.start(params(300, c.whatisit), {"1", "", ""}, sentences), crt::Engine::Start::Started)
            << c.name;
        // The drawn word decides which letter stands for which word, so the expected trace is
        // filled in after start.
        const bool threat = run.engine.resprand() == 1;
        QStringList expected;
        for (QString e : c.trace) {
            e.replace("=W", threat ? "=threat1" : "=benign1");
            e.replace("=L", threat ? "=threat1" : "=benign1");
            e.replace("=R", threat ? "=benign1" : "=threat1");
            e.replace("=S", "=" + sentences[0].ambig);
            expected << e;
        }
        QStringList got;
        bool after = false;
        // Events from the first fixation-off up to the question onset are collected, with captions
        // skipped because they depend on the question drawn.
        for (const auto &e : run.rec.events) {
            if (e.what == "fixation" && e.detail == "off") {
                after = true;
                continue;
            }
            if (!after || e.what == "caption") continue;
            got << e.what + "=" + e.detail;
            if (e.what == "question" && e.detail == "on") break;
        }
        EXPECT_EQ(got, expected) << c.name;

        const size_t before = run.rec.events.size();
        run.advance(600);
        ASSERT_TRUE(run.engine.answer(kit::MouseButton::Left)) << c.name;
        QStringList answerMarkers; // sent between the press and the trial line
        for (size_t i = before; i < run.rec.events.size() && run.rec.events[i].what != "line"; ++i)
            if (run.rec.events[i].what == "marker") answerMarkers << run.rec.events[i].detail;
        const int cls = fields(run.rec.lines.value(0))[25].toInt() / 1000000;
        // In two-word modes a left press picks the left word: class 7 when the threatening word is
        // on the left, 5 otherwise. No answer marker is sent.
        if (c.leftClass == -2) { // two words: the left word's class
            EXPECT_EQ(cls, threat ? 7 : 5) << c.name;
            EXPECT_TRUE(answerMarkers.isEmpty()) << c.name;
        } else if (c.leftClass == -1) { // yes to the word shown
            EXPECT_EQ(cls, threat ? 1 : 4) << c.name;
            EXPECT_EQ(answerMarkers.value(0), threat ? "14" : "17") << c.name;
        } else {
            EXPECT_EQ(cls, c.leftClass) << c.name;
            EXPECT_EQ(answerMarkers.value(0), c.leftMarker) << c.name;
        }
    }
}

// In most-and-least mode, one caption, Question 4 or Question 7, serves the whole run, and field
// 19 records which one. With a right press the class is 5 + 4 × quesrand + 2 × resprand + 1. E.g.
// quesrand 1 and resprand 0 gives class 10.
TEST_F(CrtEngine, MostAndLeastAsksOneQuestionPerRunAndSoaFollowsItsSetting) {
    for (bool useSoa : {false, true}) {
        GameRun run;
        run.settings.mostAndLeast = true;
        run.settings.useSoa = useSoa;
        ASSERT_EQ(run.start(params(600, crt::kSentenceThenTwoWords), {"", "1,2", ""}, table(2)),
                  crt::Engine::Start::Started);
        const auto captions = run.rec.only("caption");
        ASSERT_EQ(captions.size(), 1u);
        const int quesrand = captions[0].detail == "Question 7?" ? 1 : 0;
        EXPECT_EQ(captions[0].detail, quesrand ? "Question 7?" : "Question 4?");
        for (int i = 0; i < 4; ++i) {
            run.advance(700);
            const int r = run.engine.resprand();
            ASSERT_TRUE(run.engine.answer(kit::MouseButton::Right));
            const QStringList f = fields(run.rec.lines.back());
            EXPECT_EQ(f[19], QString::number(quesrand));
            const int cls = f[25].toInt() / 1000000;
            EXPECT_EQ(cls, 5 + 4 * quesrand + 2 * r + 1);
            // the least related: choosing the threatening word is desired
            EXPECT_EQ(f[29], (cls == 10 || cls == 8) ? "1" : "0");
        }
        // the SOA (500 ms) before the question: first trial always, later ones by the setting
        int soaWaits = 0;
        // A 500 ms wait immediately followed by the question onset counts as an SOA wait.
        for (size_t i = 0; i + 1 < run.rec.events.size(); ++i)
            if (run.rec.events[i].what == "wait" && run.rec.events[i].detail == "500" &&
                run.rec.events[i + 1].what == "question" && run.rec.events[i + 1].detail == "on")
                ++soaWaits;
        // Four trials with useSoa on; otherwise only the first trial waits the SOA.
        EXPECT_EQ(soaWaits, useSoa ? 4 : 1) << useSoa;
    }
}
