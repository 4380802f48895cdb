// Dot probe engine: whole trials as timed traces in virtual time, markers by
// event, scoring around the reaction-time limits, levels, breaks, the
// scanner-paced schedule, timeouts and a held joystick button.
#include "app/rng.h"
#include "support/tracerecorder.h"
#include "tasks/dotprobe/dprobeengine.h"
#include "tasks/trialorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace vesk;
using dprobe::Source;

namespace {

// Turns each Presenter callback into a timed event through the inherited log, so a whole trial can
// be compared as one list; events, lines, only and finishedCount come from test::TraceRecorder.
struct Rec : test::TraceRecorder<dprobe::Presenter> {
    void showFixation(bool on) override { log("fixation", on ? "on" : "off"); }
    // Logs the mode and both stimuli as one detail, for example "0:TOPPIC/BOTPIC" for mode 0.
    void loadStimuli(int mode, const QString &top, const QString &bottom) override {
        log("load", QStringLiteral("%1:%2/%3").arg(mode).arg(top, bottom));
    }
    void showStimuli(bool on) override { log("stimuli", on ? "on" : "off"); }
    void showProbe(const QString &letter, bool top) override {
        log("probe", letter + (top ? "@top" : "@bottom"));
    }
    void hideProbe() override { log("probe", "off"); }
    void showResponseButton(bool on) override { log("button", on ? "on" : "off"); }
    void stimulate(const QString &level) override { log("stimulate", level); }
    // Keeps a copy of each run's summary so tests can check accuracy and condition means after the
    // run ends.
    void runEnded(const dprobe::Summary &s) override {
        summaries.push_back(s);
        log("ended", {});
    }
    // Formats every event as "time what=detail", for example "2600 probe=F@bottom", which is the
    // form the expected trace is written in.
    QStringList trace() const {
        QStringList out;
        for (const auto &e : events)
            out << QStringLiteral("%1 %2=%3").arg(e.atMs).arg(e.what, e.detail);
        return out;
    }
    std::vector<dprobe::Summary> summaries;
};

// Builds a DPTRAIN definition with fixd and primed at 500 and eeg 3. Extra column keys are
// lowercased and replace these defaults, because QHash::insert overwrites. A definition that fails
// the check fails here, close to its cause.
kit::Checked checked(const QString &trials, QMap<QString, QString> columns = {}) {
    QHash<QString, QString> c{{"trials", trials}, {"fixd", "500"}, {"primed", "500"}, {"eeg", "3"}};
    for (auto it = columns.begin(); it != columns.end(); ++it)
        c.insert(it.key().toLower(), it.value());
    kit::Checked k = kit::check(kit::TaskDefinition("DPTRAIN", c), dprobe::spec());
    EXPECT_TRUE(k.ok()) << k.message.toStdString();
    return k;
}

// Collects column i of every comma-separated line; QStringList::value gives an empty string for a
// short line, so a missing column shows up as a mismatch instead of a crash.
QStringList field(const QStringList &lines, int i) {
    QStringList out;
    for (const QString &l : lines)
        out << l.split(',').value(i);
    return out;
}

// The seed is pinned to 11 for each test, so any randomness in the engine repeats from run to run.
// Time moves only when a test advances the virtual clock.
class DprobeEngine : public ::testing::Test {
  protected:
    void SetUp() override { pinSeed(11); }
    void TearDown() override { unpinSeed(); }
    ScopedVirtualClock clock;
    Rec rec;
    // clock and rec are declared before engine, so both are constructed before the engine that
    // uses them. The four strings reappear in the trial line: "12", "ABC" and "3" in fields 2 to
    // 4, and "15.56" in field 6.
    dprobe::Engine engine{rec, {"12", "ABC", "3", "15.56"}};
};

} // namespace

// Schedule from the trace: 1000 ms initial wait, fixd 500, primed 500, then the soa of 100 from
// field 5 of the trial line, so the probe appears at 2600.
TEST_F(DprobeEngine, TracesTheFirstTrialAndItsResponse) {
    engine.start(checked("TOPPIC,BOTPIC,1,2,3,100,1"), {}, false);
    const QStringList expected = {"0 button=on",         "0 wait=1000",      "1000 fixation=on",
                                  "1000 marker=2",       "1000 wait=500",    "1500 load=0:TOPPIC/BOTPIC",
                                  "1500 fixation=off",   "1500 wait=500",    "2000 stimuli=on",
                                  "2000 marker=6", // threat above, probe below
                                  "2000 wait=500",       "2500 stimuli=off", "2500 wait=100",
                                  "2600 probe=F@bottom", "2600 marker=10"};
    EXPECT_EQ(rec.trace(), expected);
    // 19.9 ms is under the 20 ms floor: respond returns false and writes no trial line.
    clock->advanceMs(19.9); // under the floor: dropped without trace
    EXPECT_FALSE(engine.respond(Source::Mouse, dprobe::kRespRight));
    EXPECT_TRUE(rec.lines.isEmpty());
    // 19.9 + 412.1 = 432 ms. That is the reaction time in field 14, and the response marker comes
    // at 2600 + 432 = 3032.
    clock->advanceMs(412.1);
    ASSERT_TRUE(engine.respond(Source::Mouse, dprobe::kRespRight));
    ASSERT_EQ(rec.lines.size(), 1);
    const QStringList f = rec.lines[0].split(',');
    ASSERT_EQ(f.size(), 20);
    EXPECT_EQ(f.mid(0, 5), (QStringList{"1", "1", "12", "ABC", "3"}));
    EXPECT_EQ(f.mid(6), (QStringList{"15.56", "3", "TOPPIC", "BOTPIC", "1", "2", "2", "100", "432", "DPTRAIN",
                                     "1532", "1", "0", "1032"}));
    EXPECT_EQ(rec.only("marker").back().detail, "14");
    EXPECT_DOUBLE_EQ(rec.only("marker").back().atMs, 3032);
    // A one-trial list ends the run at its first response, so exactly one summary arrives.
    ASSERT_EQ(rec.summaries.size(), 1u);
    EXPECT_EQ(rec.finishedCount, 1);
    EXPECT_DOUBLE_EQ(rec.summaries[0].accuracy, 1.0);
    // The only trial is correct and 432 lies inside 200 to 2000, so the mean of its condition is
    // that reaction time.
    EXPECT_DOUBLE_EQ(rec.summaries[0].stats.mean[dprobe::Dnb], 432);
    EXPECT_EQ(rec.summaries[0].stats.count[dprobe::Dnb], 1);
}

// Every pair type and probe place: the stimulus and probe markers, the condition
// the reaction time joins, and which button is correct.
TEST_F(DprobeEngine, MarksAndScoresEveryPairTypeAndProbe) {
    // One single-trial run for each case: the button pressed, the three markers expected after the
    // fixation marker, and whether the trial is correct. kConditions as the condition means the
    // reaction time joins no condition.
    struct Case {
        const char *line;
        int button;
        int stimulus, probe, response;
        bool correct;
        dprobe::Condition condition;
    } cases[] = {{"a,b,1,1,2,0,1", 2, 3, 9, 14, true, dprobe::Nnt},
                 {"a,b,2,2,2,0,1", 1, 4, 12, 13, true, dprobe::Nnb},
                 {"a,b,1,1,3,0,1", 2, 5, 9, 14, true, dprobe::Dnt},
                 {"a,b,2,2,3,0,1", 2, 6, 12, 14, false, dprobe::Dnb},
                 {"a,b,2,1,4,0,1", 1, 7, 11, 13, true, dprobe::Ndt},
                 {"a,b,1,2,4,0,1", 2, 8, 10, 14, true, dprobe::Ndb},
                 {"a,b,1,1,5,0,1", 2, 15, 9, 14, true, dprobe::kConditions},
                 // a type and a probe letter without markers of their own repeat the last value;
                 // a middle button (0) is never correct and repeats it too
                 {"a,b,3,2,9,0,1", 2, 2, 2, 14, false, dprobe::kConditions},
                 {"a,b,2,1,2,0,1", 0, 3, 11, 11, false, dprobe::Nnt}};
    // Each case gets a fresh recorder and engine, so markers and summaries from earlier cases
    // cannot leak in. 450 ms is inside the good window, so every correct case also counts in its
    // condition.
    for (const Case &c : cases) {
        Rec r;
        dprobe::Engine e(r, {"1", "A", "1", "15.56"});
        e.start(checked(c.line), {}, false);
        clock->advanceMs(450);
        ASSERT_TRUE(e.respond(Source::Mouse, c.button)) << c.line;
        const auto m = r.only("marker");
        // Four markers per trial, in order: fixation, pair, probe, response.
        ASSERT_EQ(m.size(), 4u) << c.line;
        EXPECT_EQ(m[1].detail.toInt(), c.stimulus) << c.line;
        EXPECT_EQ(m[2].detail.toInt(), c.probe) << c.line;
        EXPECT_EQ(m[3].detail.toInt(), c.response) << c.line;
        ASSERT_EQ(r.summaries.size(), 1u);
        EXPECT_DOUBLE_EQ(r.summaries[0].accuracy, c.correct ? 1.0 : 0.0) << c.line;
        // A condition's count is 1 only when the trial is correct and k is that condition. A
        // kConditions case equals no k, so its count is 0 everywhere.
        for (int k = 0; k < dprobe::kConditions; ++k)
            EXPECT_EQ(r.summaries[0].stats.count[k], c.correct && k == c.condition ? 1 : 0)
                << c.line << " " << k;
    }
}

TEST_F(DprobeEngine, SerialAndParallelPortsGetOneForEveryEventAndNoPortNothing) {
    // With EEG 1 or 2, each of the four events sends the value 1 in place of its own code; with 0,
    // no marker is sent at all.
    for (const char *eeg : {"1", "2", "0"}) {
        Rec r;
        dprobe::Engine e(r, {"1", "A", "1", "15.56"});
        e.start(checked("a,b,1,1,3,0,1", {{"EEG", eeg}}), {}, false);
        clock->advanceMs(300);
        e.respond(Source::Mouse, 2);
        QStringList codes;
        for (const auto &m : r.only("marker"))
            codes << m.detail;
        EXPECT_EQ(codes, QString(eeg) == "0" ? QStringList{} : QStringList({"1", "1", "1", "1"})) << eeg;
    }
}

// A good trial is correct with 200 < RT < 2000 ms; only good trials enter the means.
TEST_F(DprobeEngine, GoodTrialsLieStrictlyInsideTheReactionTimeWindow) {
    // 200 and 2000 sit exactly on the limits and are excluded. Only 200.4 and 1999.6 are good, so
    // the mean is (200.4 + 1999.6) / 2 = 1100. Field 14 shows both rounded, to 200 and 2000, while
    // scoring uses the unrounded value.
    const double rts[] = {20.0, 200.0, 200.4, 1999.6, 2000.0, 2500.0};
    QStringList lines;
    for (size_t i = 0; i < std::size(rts); ++i)
        lines << "a,b,1,1,2,0,1";
    engine.start(checked(lines.join('\n')), {}, false);
    for (double rt : rts) {
        clock->advanceMs(rt);
        ASSERT_TRUE(engine.respond(Source::Mouse, 2)) << rt;
    }
    EXPECT_EQ(field(rec.lines, 14), (QStringList{"20", "200", "200", "2000", "2000", "2500"}));
    const dprobe::Summary &s = rec.summaries.at(0);
    EXPECT_DOUBLE_EQ(s.accuracy, 1.0);
    EXPECT_EQ(s.stats.totcorrect, 2);
    EXPECT_EQ(s.stats.count[dprobe::Nnt], 2);
    EXPECT_NEAR(s.stats.mean[dprobe::Nnt], 1100.0, 1e-3);
    EXPECT_NEAR(s.stats.overallrt, 1100.0, 1e-3);
    EXPECT_NEAR(s.stats.overallrt2, (200.4 * 200.4 + 1999.6 * 1999.6) / 2, 1.0);
}

// Levels start at the carried 4 and rise by one on every third good trial. Trial 5, at 100 ms, is
// correct but not good, so it delays the next rise. After 21 trials there are 20 good ones, and 4
// + 20 / 3 = 10.
TEST_F(DprobeEngine, LevelRisesEveryThirdGoodTrialAndBreaksComeEveryTenth) {
    QStringList lines;
    for (int i = 0; i < 21; ++i)
        lines << "a,b,1,1,2,0,1";
    dprobe::Stats carried;
    carried.level = 4;
    engine.start(checked(lines.join('\n'), {{"alevelchange", "3"}, {"break", "10"}, {"framewidth", "0"}}),
                 carried, false);
    std::vector<int> levels;
    for (int i = 0; i < 21; ++i) {
        // A correct response under 200 ms counts toward accuracy but not toward the level.
        clock->advanceMs(i == 4 ? 100 : 400); // trial 5 is correct but not good
        engine.respond(Source::Mouse, 2);
        levels.push_back(engine.stats().level);
    }
    EXPECT_EQ(levels, (std::vector<int>{4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10, 10}));
    const auto breaks = rec.only("message");
    ASSERT_EQ(breaks.size(), 2u);
    EXPECT_EQ(breaks[0].detail, "Please take a break, press okay when ready to continue");
    // after trials 10 and 20: the lines before each box
    int linesBefore = 0;
    for (const auto &e : rec.events) {
        if (e.what == "line") ++linesBefore;
        if (e.what == "message") {
            EXPECT_EQ(linesBefore % 10, 0);
        }
    }
}

TEST_F(DprobeEngine, ABreakBoxPausesThePollSoItCannotAnswerTheNextTrial) {
    // break 1 asks for a break after every trial. whatisit 6 answers through the polling timer,
    // which is why the timer is watched here.
    engine.start(checked("a,b,1,1,2,0,1\na,b,1,1,2,0,1", {{"break", "1"}, {"whatisit", "6"}}), {}, false);
    EXPECT_TRUE(engine.timerOn());
    clock->advanceMs(300);
    // A poll with the right joystick button held answers the first trial 300 ms after its probe.
    engine.tick(dprobe::kJoyButtonRight);
    QStringList around;
    for (const auto &e : rec.events)
        if (e.what == "timer" || e.what == "message") around << e.what + "=" + e.detail;
    // The timer goes off before the break message and on again only after it, so no tick can
    // answer or time out the next trial while the box is open.
    EXPECT_EQ(around,
              (QStringList{"timer=5", "timer=off",
                           "message=Please take a break, press okay when ready to continue", "timer=5"}));
}

TEST_F(DprobeEngine, ScannerPacedTrialsLastTheFrameAndSilentTrialsTimeOut) {
    // framewidth 3500 paces trials to the scanner; each trial takes at least one frame from the
    // previous one.
    engine.start(
        checked("a,b,1,1,2,0,1\na,b,2,2,2,0,1\na,b,1,2,3,0,1", {{"framewidth", "3500"}, {"fixt", "0"}}), {},
        false);
    EXPECT_TRUE(engine.timerOn());
    clock->advanceMs(300);
    ASSERT_TRUE(engine.respond(Source::Mouse, 2));
    // no response to the second trial: the poll times it out after 1000 ms
    for (int t = 0; t < 300 && engine.pi() == 1; ++t) {
        clock->advanceMs(dprobe::kTimerIntervalMs);
        engine.tick(0);
    }
    ASSERT_EQ(engine.pi(), 2);
    clock->advanceMs(250);
    ASSERT_TRUE(engine.respond(Source::Mouse, 1));

    // Response codes per trial: 2 for the mouse answer, 9 for the timed-out trial, 1 for button 1.
    EXPECT_EQ(field(rec.lines, 12), (QStringList{"2", "9", "1"}));
    const QStringList sinceLast = field(rec.lines, 19);
    // The first trial has no previous trial, so only the later ones must be at least a frame apart
    // in field 19.
    for (const QString &d : sinceLast.mid(1))
        EXPECT_GE(d.toInt(), 3500) << sinceLast.join(' ').toStdString();
    EXPECT_EQ(field(rec.lines, 18), (QStringList{"3500", "3500", "3500"}));
    const auto markers = rec.only("marker");
    EXPECT_TRUE(std::any_of(markers.begin(), markers.end(), [](const auto &m) { return m.detail == "17"; }));
    // the timeout waits 500 ms before it is logged
    const auto waits = rec.only("wait");
    EXPECT_TRUE(std::any_of(waits.begin(), waits.end(), [](const auto &w) { return w.detail == "500"; }));
}

TEST_F(DprobeEngine, AHeldJoystickButtonAnswersEachTrialOnceTwentyMsHavePassed) {
    // whatisit 6 with InputDev 0 answers from joystick polls alone, so the run is driven only by
    // tick.
    engine.start(
        checked("a,b,1,1,2,0,1\na,b,2,1,2,0,1\na,b,1,2,2,0,1", {{"whatisit", "6"}, {"InputDev", "0"}}), {},
        false);
    EXPECT_TRUE(rec.only("button").empty()); // the joystick mode has no response button
    // The left button is held on every poll until the engine ends after its last trial.
    while (engine.running()) {
        clock->advanceMs(dprobe::kTimerIntervalMs);
        engine.tick(dprobe::kJoyButtonLeft);
    }
    ASSERT_EQ(rec.lines.size(), 3);
    // modes 5 and 6: the clock starts at the probe's offset, 100 ms after onset
    EXPECT_EQ(field(rec.lines, 14), (QStringList{"20", "20", "20"}));
    EXPECT_EQ(field(rec.lines, 12), (QStringList{"1", "1", "1"}));
}

TEST_F(DprobeEngine, SideModesKeepTheCrossAndFlashTheProbeWithItsMarkerAtOnset) {
    // whatisit 5 keeps the fixation cross on screen and flashes the probe for kSideProbeMs.
    engine.start(checked("L,R,2,1,4,0,1", {{"whatisit", "5"}}), {}, false);
    const auto probe = rec.only("probe");
    ASSERT_EQ(probe.size(), 2u);
    EXPECT_EQ(probe[0].detail, "E@top");
    EXPECT_EQ(probe[1].detail, "off");
    EXPECT_DOUBLE_EQ(probe[1].atMs - probe[0].atMs, dprobe::kSideProbeMs);
    // No response is given, so the last marker is the probe's, and it must coincide with probe
    // onset.
    EXPECT_DOUBLE_EQ(rec.only("marker").back().atMs, probe[0].atMs); // 11 at onset, also on the first trial
    EXPECT_EQ(rec.only("marker").back().detail, "11");
    EXPECT_EQ(rec.only("fixation").size(), 1u); // shown, never hidden during the trial
    const auto stim = rec.only("stimuli");
    // The pair is shown between 400 and 600 ms, a range around the 500 ms default for primed.
    const double shown = stim[1].atMs - stim[0].atMs;
    EXPECT_GE(shown, 400);
    EXPECT_LT(shown, 600);
}

TEST_F(DprobeEngine, StimulationPrecedesThePairAndWordsModesLoadWords) {
    // whatisit 1 loads words; with DoubleS 2, the last trial field, 3, is the stimulation level.
    // It is sent after loading and before the pair appears.
    engine.start(checked("HAPPY,TABLE,1,1,2,0,3", {{"whatisit", "1"}, {"DoubleS", "2"}}), {}, false);
    QStringList seq;
    for (const auto &e : rec.events)
        if (e.what == "stimulate" || e.what == "stimuli" || e.what == "load") seq << e.what + "=" + e.detail;
    EXPECT_EQ(seq, (QStringList{"load=1:HAPPY/TABLE", "stimulate=3", "stimuli=on", "stimuli=off"}));
}

TEST_F(DprobeEngine, ContinuedGameKeepsItsStatisticsAndLevel) {
    dprobe::Stats game;
    game.level = 7;
    game.totn = 40;
    game.totcorrect = 30;
    game.overallrt = 500;
    game.mean[dprobe::Nnt] = 600;
    game.count[dprobe::Nnt] = 3;
    // Passing true continues the carried statistics. Worked: totn 40 + 1 = 41, totcorrect 31, Nnt
    // mean (3 * 600 + 400) / 4 = 550, overall RT (30 * 500 + 400) / 31, weighted by good trials.
    engine.start(checked("a,b,1,1,2,0,1"), game, true);
    clock->advanceMs(400);
    engine.respond(Source::Mouse, 2);
    const dprobe::Summary &s = rec.summaries.at(0);
    EXPECT_EQ(s.trials, 41);
    EXPECT_EQ(s.stats.level, 7);
    EXPECT_EQ(s.stats.totcorrect, 31);
    EXPECT_DOUBLE_EQ(s.stats.mean[dprobe::Nnt], (3 * 600 + 400) / 4.0);
    EXPECT_DOUBLE_EQ(s.stats.overallrt, (30 * 500 + 400) / 31.0);
}

// For each list length and block size, including block sizes above n and 0, the first n entries
// must sort to exactly 0..n-1. The returned vector has one extra entry, which is not checked.
TEST(DprobeOrder, EveryListLengthAndBlockSizeGivesAPermutation) {
    pinSeed(3);
    for (int n : {1, 2, 3, 7, 10, 19, 20, 21, 100, 1001})
        for (int randomize : {0, 1, 2, 3, 5, 10, 50, 100, 101}) {
            std::vector<int16_t> order = trialOrder(randomize, n, dprobe::kSwaps);
            ASSERT_EQ(order.size(), static_cast<size_t>(n) + 1);
            std::vector<int16_t> sorted(order.begin(), order.begin() + n);
            std::sort(sorted.begin(), sorted.end());
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(sorted[static_cast<size_t>(i)], i) << n << "/" << randomize;
        }
    // list order for 0; with block size b the first and last blocks keep their trials
    const auto in = trialOrder(0, 10);
    EXPECT_TRUE(std::is_sorted(in.begin(), in.end()));
    // With block size 5 over 30 trials, positions 0 to 4 hold trials 0 to 4 in some order, and
    // likewise the last five.
    const auto blocks = trialOrder(5, 30);
    EXPECT_EQ(std::set<int>(blocks.begin(), blocks.begin() + 5), (std::set<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(std::set<int>(blocks.begin() + 25, blocks.begin() + 30), (std::set<int>{25, 26, 27, 28, 29}));
    unpinSeed();
}

TEST_F(DprobeEngine, AHeldButtonInTheScannerPacedModeStillWaitsOutEachFrame) {
    // A held right button in scanner-paced joystick mode: each trial is answered at 20 ms with
    // code 2, but the next trial still waits out the 3500 ms frame.
    engine.start(checked("a,b,1,1,2,0,1\na,b,2,1,2,0,1\na,b,1,2,2,0,1",
                         {{"whatisit", "6"}, {"InputDev", "0"}, {"framewidth", "3500"}, {"fixt", "500"}}),
                 {}, false);
    while (engine.running()) {
        clock->advanceMs(dprobe::kTimerIntervalMs);
        engine.tick(dprobe::kJoyButtonRight);
    }
    std::vector<double> responses;
    // Response markers carry 14 here because every answer is correct in this list.
    for (const auto &m : rec.only("marker"))
        if (m.detail == "14") responses.push_back(m.atMs);
    ASSERT_EQ(responses.size(), 3u);
    ASSERT_EQ(rec.lines.size(), 3);
    EXPECT_EQ(field(rec.lines, 12), (QStringList{"2", "2", "2"}));
    EXPECT_EQ(field(rec.lines, 14), (QStringList{"20", "20", "20"}));
    // from one response marker to the next: at least the frame
    for (size_t i = 1; i < responses.size(); ++i)
        EXPECT_GE(responses[i] - responses[i - 1], 3500) << i;
    for (const QString &d : field(rec.lines, 19))
        EXPECT_GE(d.toInt(), 3500);
}
