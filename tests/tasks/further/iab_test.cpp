// Keypad word grid: the arrangements, the keys, the engine's timed trace, and the
// form run end to end with the alternation timer in virtual time.
#include "curriculum/thanks.h"
#include "support/taskfixture.h"
#include "support/tracerecorder.h"
#include "tasks/further/iabengine.h"
#include "tasks/further/iabform.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

// The fields are an id, the target word, nine words w2 to w10 for the nine places, and one extra
// field. Every field, the extra one included, is copied into the output line.
const QString kLine = "id7,TARGET,w2,w3,w4,w5,w6,w7,w8,w9,w10,extra";

// Place contents are logged joined with |, so an empty grid logs eight bars.
struct Rec : test::TraceRecorder<iab::Presenter> {
    void showFixation(bool on) override { log("fixation", on ? "on" : "off"); }
    void showGrid(bool on) override { log("grid", on ? "on" : "off"); }
    void setPlaces(const iab::Grid &words) override {
        QStringList w(words.begin(), words.end());
        log("places", w.join('|'));
    }
};

kit::Checked checked(const QString &trials) {
    return kit::check(kit::TaskDefinition("IABPRAC", {{"trials", trials}, {"randomize", "0"}}), iab::spec());
}

QString joined(const iab::Grid &g) {
    return QStringList(g.begin(), g.end()).join('|');
}

} // namespace

TEST(IabGrid, ArrangementsPutTheTargetInItsPlaceThenShiftEveryWordBack) {
    const kit::Checked c = checked(kLine);
    ASSERT_TRUE(c.ok()) << c.message.toStdString();
    struct Case {
        int target;
        QString places;
    } cases[] = {{5, "w2|w3|w4|w5|TARGET|w7|w8|w9|w10"}, // w6 is hidden on this display
                 {1, "TARGET|w3|w4|w5|w6|w7|w8|w9|w10"},
                 {9, "w2|w3|w4|w5|w6|w7|w8|w9|TARGET"}};
    // targetArrangement puts w2 to w10 in places 1 to 9 and overwrites place k with the target.
    // shiftedArrangement moves every word back one place and wraps w2 to place 9.
    for (const Case &k : cases)
        EXPECT_EQ(joined(iab::targetArrangement(c.lines[0], k.target)), k.places) << k.target;
    EXPECT_EQ(joined(iab::shiftedArrangement(c.lines[0])), "w3|w4|w5|w6|w7|w8|w9|w10|w2");
}

TEST(IabGrid, OnlyKeypadDigitsStarAndPlusAnswer) {
    struct Case {
        int key;
        bool keypad;
        int place;
    } cases[] = {{Qt::Key_5, true, 5},      {Qt::Key_1, true, 1},        {Qt::Key_9, true, 9},
                 {Qt::Key_0, true, 0},      {Qt::Key_Asterisk, true, 0}, {Qt::Key_Plus, true, 0},
                 {Qt::Key_5, false, -1},    // main-row digit
                 {Qt::Key_Up, true, -1},    // keypad 8 with Num Lock off
                 {Qt::Key_Clear, true, -1}, // keypad 5 with Num Lock off
                 {Qt::Key_Minus, true, -1}, {Qt::Key_Space, false, -1}};
    // Keypad 1 to 9 give their place, and keypad 0, * and + give 0. Any other key gives -1,
    // including main-row digits and Num-Lock-off keys.
    for (const Case &k : cases)
        EXPECT_EQ(iab::keypadPlace({k.key, k.keypad, false}), k.place) << k.key << "/" << k.keypad;
}

TEST(IabEngine, RunsTheTimedTrialAndLogsTheAnswer) {
    ScopedVirtualClock clock;
    Rec rec;
    iab::Engine engine(rec, {"12", "ABC", "3", "15.56"});
    engine.start(checked(kLine + "\n" + kLine));
    QStringList got;
    for (const auto &e : rec.events)
        got << e.what + "=" + e.detail;
    // The trace is a 2000 ms wait, then the 500 ms alternation timer and 500 ms of fixation. The
    // grid that follows is empty until the first tick fills it, and it comes on at 2500 ms.
    EXPECT_EQ(got, (QStringList{"wait=2000", "timer=500", "fixation=on", "wait=500", "fixation=off",
                                "places=||||||||", "grid=on"}));
    EXPECT_DOUBLE_EQ(rec.events.back().atMs, 2500.0);
    // Ticks alternate between the target arrangement and the shifted one.
    engine.tick();
    EXPECT_EQ(rec.events.back().detail,
              joined(iab::targetArrangement(checked(kLine).lines[0], engine.target())));
    engine.tick();
    EXPECT_EQ(rec.events.back().detail, "w3|w4|w5|w6|w7|w8|w9|w10|w2");

    clock->advanceMs(300);
    EXPECT_FALSE(engine.key({Qt::Key_5, false, false})); // main row: ignored
    const size_t mark = rec.events.size();
    const int target = engine.target();
    // Keypad 7, 300 ms after the grid, answers the trial.
    EXPECT_TRUE(engine.key({Qt::Key_7, true, false}));
    ASSERT_EQ(rec.lines.size(), 1);
    const QStringList f = rec.lines[0].split(',');
    // Fields 1 to 4 are the trial number and the first three engine strings, and the test skips
    // the fifth. Next come "15.56" and the twelve fields of the list line. The line ends with the
    // target place, the key's place 7 and the time 300.
    EXPECT_EQ(f.mid(0, 4), (QStringList{"1", "12", "ABC", "3"}));
    EXPECT_EQ(f.mid(5, 13).join(','), "15.56," + kLine);
    EXPECT_EQ(f.mid(18), (QStringList{QString::number(target), "7", "300"}));
    // The answer stops the timer, hides the grid and waits 1500 ms before the next grid.
    EXPECT_EQ(rec.events[mark].what + "=" + rec.events[mark].detail, "timer=off");
    EXPECT_EQ(rec.events[mark + 2].what + "=" + rec.events[mark + 2].detail, "grid=off");
    EXPECT_EQ(rec.events[mark + 3].what + "=" + rec.events[mark + 3].detail, "wait=1500");
    EXPECT_EQ(engine.pi(), 1);

    clock->advanceMs(19); // within 20 ms of the next grid
    // A key counts only from 20 ms after the grid: 19 ms is refused and 20 ms is taken. The line
    // records place 0 and time 20.
    EXPECT_FALSE(engine.key({Qt::Key_0, true, false}));
    clock->advanceMs(1);
    EXPECT_TRUE(engine.key({Qt::Key_0, true, false}));
    EXPECT_EQ(rec.lines[1].split(',').mid(19), (QStringList{"0", "20"}));
    EXPECT_EQ(rec.finishedCount, 1);
    EXPECT_FALSE(engine.key({Qt::Key_1, true, false})); // after the run
}

class IabFormTest : public test::TaskTest {
  protected:
    TIABform *form() { return TaskTest::form<TIABform>("IABform"); }
    // Reads the nine place labels in order, joined with |.
    QString shown() {
        QStringList w;
        for (QLabel *l : form()->places)
            w << l->text();
        return w.join('|');
    }
};

TEST_F(IabFormTest, AlternatesTickByTickAndLogsTheKeypadAnswer) {
    addDefinition("IABPRAC",
                  {{"trials", kLine + "\r\n" + kLine + "\r\n"}, {"randomize", "0"}, {"inst", "Keys"}});
    ASSERT_TRUE(launch("IABPRAC", "IABform"));
    keypad(Qt::Key_5, 100); // before Start: nothing
    EXPECT_EQ(runCount(), 0);
    click(form()->StartB);
    EXPECT_TRUE(form()->gridPanel->isVisible());
    EXPECT_EQ(shown(), "||||||||"); // empty until the first tick

    const kit::Checked c = checked(kLine);
    const QString first = joined(iab::targetArrangement(c.lines[0], form()->engine()->target()));
    const QString second = "w3|w4|w5|w6|w7|w8|w9|w10|w2";
    runFor(0); // the first tick fell due during the fixation
    EXPECT_EQ(shown(), first);
    // The arrangement switches every 500 ms: the first holds through 499 ms, the second shows at
    // 500, and the first returns at 1000.
    runFor(499);
    EXPECT_EQ(shown(), first);
    runFor(1);
    EXPECT_EQ(shown(), second);
    runFor(500);
    EXPECT_EQ(shown(), first);
    key(Qt::Key_5, 100); // the main-row 5 is no answer
    EXPECT_EQ(form()->engine()->pi(), 0);
    const int target = form()->engine()->target();
    // The time counts from the grid: 1000 ms of ticks, plus 100 for the ignored main-row key, plus
    // 100 more gives 1200.
    keypad(Qt::Key_5, 100);
    EXPECT_EQ(form()->engine()->pi(), 1);

    keypad(Qt::Key_0, 10); // within 20 ms of the grid: ignored
    EXPECT_EQ(form()->engine()->pi(), 1);
    // The second trial's answer after 10 + 640 ms is logged with place 0 and time 650, and it ends
    // the run.
    keypad(Qt::Key_Asterisk, 640);

    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(hubMemo(), lines);
    EXPECT_EQ(lines[0].split(',').mid(18), (QStringList{QString::number(target), "5", "1200"}));
    EXPECT_EQ(lines[1].split(',').mid(19), (QStringList{"0", "650"}));
    EXPECT_FALSE(form()->trialTimer()->isActive());
}
