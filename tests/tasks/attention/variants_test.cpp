// The word-cue probe task and the cue-and-flanker tasks in virtual time.
#include "app/rng.h"
#include "attentiontesting.h"
#include "tasks/attention/flankertask.h"
#include "tasks/attention/wordcuetask.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vesk;
using namespace vesk::attention;
using vesk::attention::test::Recorder;

namespace {
// Seed 99 and a virtual clock shared with the recorder make every run give the same timeline.
class Variant : public ::testing::Test {
  protected:
    void SetUp() override { pinSeed(99); }
    void TearDown() override { unpinSeed(); }
    // start divided by 1e6 gives milliseconds. The clock moves forward to start plus ms only when
    // that lies ahead of now, never back.
    void pressAfter(int64_t start, double ms) {
        const double target = static_cast<double>(start) / 1e6 + ms;
        if (target > clock->nowMs()) clock->advanceMs(target - clock->nowMs());
    }
    ScopedVirtualClock clock;
    Recorder rec{*clock};
};

// Overlays the given columns on the shared test columns, then reads the definition under name
// through a column lookup.
AttentionDefinition definition(const QMap<QString, QString> &columns, const QString &name) {
    QMap<QString, QString> c = test::gameColumns();
    for (auto it = columns.begin(); it != columns.end(); ++it)
        c[it.key()] = it.value();
    return readAttentionDefinition(name, [&](const QString &column) { return c.value(column); });
}
} // namespace

TEST_F(Variant, WordCueTaskShowsWordsBesideTheCentreAndLogsEveryAnswer) {
    WordCueTask task(
        rec, test::testContext(),
        definition({{"whatexp", "1"}, {"trials", "1,love,1,1,2,1,300\n2,war,2,2,5,2,200\n"}}, "WCUE"));
    ASSERT_EQ(task.start(), "");
    EXPECT_EQ(rec.events,
              (QStringList{"0 hide Instructions", "0 show Panel", "0 show Fixation", "500 hide Fixation",
                           "500 show Word", "800 hide Word", "800 show Probe"}));
    ASSERT_EQ(rec.displays.size(), 1u);
    EXPECT_EQ(rec.displays[0].wordAt.x(), 305); // left of the centre
    EXPECT_EQ(rec.displays[0].arrowProbeAt.x(), 358);
    EXPECT_EQ(rec.displays[0].glyphs.probe, "h");

    // The clock keeps running after the ignored press, so the next answer is timed at 10 + 340 =
    // 350 ms.
    clock->advanceMs(10); // too fast: nothing
    task.mouseDown(1);
    EXPECT_TRUE(rec.lines.isEmpty());
    clock->advanceMs(340);
    task.mouseDown(1);
    ASSERT_EQ(rec.lines.size(), 1);
    // The context fields, the date and the version come first, then the trial's seven fields as
    // given, then 1, the 350 ms RT and the definition name.
    EXPECT_EQ(rec.lines[0], "1,12,ABC,3,13/12/2026 15:30:00,15.56,1,love,1,1,2,1,300,1,350,WCUE");
    EXPECT_EQ(rec.displays[1].wordAt.x(), 305); // place 2, code 5: left as well
    EXPECT_EQ(rec.displays[1].arrowProbeAt.x(), 648);
    EXPECT_EQ(rec.displays[1].glyphs.probe, "i");
    // Button 3 on the second trial logs 0 before its 1200 ms RT; that was the last trial, so the
    // task finishes.
    clock->advanceMs(1200);
    task.mouseDown(3);
    ASSERT_EQ(rec.lines.size(), 2);
    EXPECT_TRUE(rec.lines[1].endsWith(",0,1200,WCUE")) << rec.lines[1];
    EXPECT_EQ(rec.finishedCount, 1);
    EXPECT_FALSE(task.running());

    WordCueTask bad(rec, test::testContext(),
                    definition({{"whatexp", "1"}, {"trials", "1,love,1,x,2,1,300"}}, "WCUE"));
    // A non-numeric field makes start return an error naming its line and field, instead of an
    // empty string.
    EXPECT_TRUE(bad.start().contains("line 1, field 4"));
}

TEST(FlankerTarget, RowFromTheThreeCodes) {
    struct Case {
        const char *l, *c, *r;
        QString text;
    };
    // Each case gives the left, centre and right codes and the row they must form. Rows differ in
    // length, and with "x" and an empty centre only the ">" remains.
    const Case cases[] = {{"i", "i", "j", "<<>"},
                          {"f", "g", "f", ">><<>>"},
                          {"h", "c", "h", "----"},
                          {"d", "e", "d", QString::fromUtf8("← → ←")},
                          {"a", "b", "a", QString::fromUtf8("→ → ← ← → →")},
                          {"x", "", "j", ">"}};
    for (const Case &c : cases)
        EXPECT_EQ(flankerTargetText(c.l, c.c, c.r), c.text) << c.l << c.c << c.r;
}

TEST_F(Variant, CueAndFlankerTaskMarkersLinesAndTimeOut) {
    // The first trial's last field, 150, matches the time the cue stars stay up, from 100 to 250
    // ms.
    const QString trials = "1,a,b,a,2,0,1,0,150\n2,i,i,j,5,0,5,0,0";
    FlankerTask task(rec, test::testContext(),
                     definition({{"whatexp", "2"},
                                 {"EEG", "3"},
                                 {"PtTISI", "100"},
                                 {"PrimeD", "0"},
                                 {"trials", trials},
                                 {"InputDev", "1"}},
                                "FLANK"));
    ASSERT_EQ(task.start(), "");
    EXPECT_EQ(rec.events,
              (QStringList{"0 hide Instructions", "0 hide Pictures", "0 show ResponseButton", "0 show Panel",
                           "0 show Fixation", "100 hide Fixation", "100 stars -50", "100 marker 1/2",
                           "100 show CueStars", "250 hide CueStars",
                           QString::fromUtf8("250 target → → ← ← → → at -50"), "650 marker b/8",
                           "650 show Target"}));
    clock->advanceMs(300); // 950 ms after the trial began: fast
    task.mouseDown(2);
    ASSERT_EQ(rec.lines.size(), 1);
    const QStringList f = rec.lines[0].split(',');
    ASSERT_EQ(f.size(), 35); // 26 fields with the trial line's nine
    // Fields 6 to 14 repeat the trial line exactly.
    EXPECT_EQ(f.mid(6, 9), trials.split('\n')[0].split(','));
    EXPECT_EQ(f[16], "2");   // response
    EXPECT_EQ(f[17], "300"); // RT
    EXPECT_EQ(f[18], "129"); // LabJack value of the answer: even target, right, fast
    EXPECT_EQ(f[19], "3");
    EXPECT_EQ(f[28], "FLANK");
    // The answer's code 129 also goes out as a marker under "u".
    EXPECT_NE(std::find(rec.markers.begin(), rec.markers.end(), MarkerCode{"u", 129}), rec.markers.end());

    // Second trial: no star, marker "5", then the numpad answers (odd target: left).
    EXPECT_TRUE(rec.events.contains("1050 marker 5/6"));
    clock->advanceMs(1200);
    EXPECT_TRUE(task.numpadKey(1));
    EXPECT_EQ(rec.markers.back(), (MarkerCode{"r", 16}));
    EXPECT_DOUBLE_EQ(task.accuracy(), 1.0);
    EXPECT_EQ(rec.finishedCount, 1);

    // The timer answers only for the definition it is meant for: no response, red form.
    rec.events.clear();
    rec.lines.clear();
    // Restarting the recorder's time makes the timed task's events count from 0 again.
    rec.restartTime();
    FlankerTask timed(
        rec, test::testContext(),
        definition({{"whatexp", "4"}, {"framewidth", "2000"}, {"PrimeD", "0"}, {"trials", trials}},
                   "FLANKFMRI"));
    ASSERT_EQ(timed.start(), "");
    EXPECT_TRUE(rec.events.contains("400 show Fixation")); // the cross stays around the target
    // Firing the timer with no answer logs response 9, turns the form red with "No response" at
    // 2400 ms, and sets it back to normal at 2900.
    rec.fireTimer(timed);
    ASSERT_EQ(rec.lines.size(), 1);
    EXPECT_EQ(rec.lines[0].split(',')[16], "9");
    EXPECT_TRUE(rec.events.contains("2400 red"));
    EXPECT_TRUE(rec.events.contains("2400 feedback No response"));
    EXPECT_TRUE(rec.events.contains("2900 normal"));

    FlankerTask other(rec, test::testContext(),
                      definition({{"whatexp", "4"}, {"framewidth", "2000"}, {"trials", trials}}, "FLANK4"));
    other.start();
    rec.lines.clear();
    // This definition's timer writes no line, unlike FLANKFMRI's above.
    rec.fireTimer(other);
    EXPECT_TRUE(rec.lines.isEmpty());
}
