// Word-pair relatedness: the engine's timed trace, and the form run end to end
// from the hub's launch in virtual time.
#include "curriculum/lessons.h"
#include "curriculum/thanks.h"
#include "support/taskfixture.h"
#include "support/tracerecorder.h"
#include "tasks/inhibition/ginhib.h"
#include "tasks/inhibition/ginhibengine.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Each presenter call becomes an event through the recorder's log, as a kind and a detail. since()
// drops the times and renders "kind=detail" from index `from` on, so a test can check the order of
// a stretch of the trace from a mark it took earlier.
struct Rec : test::TraceRecorder<ginhib::Presenter> {
    void showFixation(bool on) override { log("fixation", on ? "on" : "off"); }
    void showFirstWord(const QString &text) override { log("first", text); }
    void showSecondWord(const QString &text) override { log("second", text); }
    // The cycle is printed with two decimals and the tick as a whole number, so an answer 350 ms
    // after the space bar reads "times=350.00/350".
    void showTimes(double cycleMs, int64_t tickMs) override {
        log("times", QString::number(cycleMs, 'f', 2) + "/" + QString::number(tickMs));
    }
    void attention(const QString &text) override { log("attention", text); }
    // Both values are printed with two decimals. For two correct answers out of three, with times
    // of 350, 200 and 450 ms, this gives "results=66.67/333.33".
    void results(double accuracyPercent, double meanRtMs) override {
        log("results", QString::number(accuracyPercent, 'f', 2) + "/" + QString::number(meanRtMs, 'f', 2));
    }
    QStringList since(size_t from) const {
        QStringList out;
        for (size_t i = from; i < events.size(); ++i)
            out << events[i].what + "=" + events[i].detail;
        return out;
    }
};

// With randomize at "0", the lines run in file order, so the tests can name each trial. FixD is
// the fixation cross's wait, 300 ms by default.
kit::Checked checked(const QString &trials, const QString &fix = "300", const QString &randomize = "0") {
    return kit::check(
        kit::TaskDefinition("GINHSPP", {{"trials", trials}, {"FixD", fix}, {"randomize", randomize}}),
        ginhib::spec());
}

// The second flag marks a keypad key. kSpace and the main-row "1" leave it false, and the engine
// asks for the space bar when it gets them.
kit::KeyPress pad(int key) {
    return {key, true, false};
}
const kit::KeyPress kSpace{Qt::Key_Space, false, false};

// Every field of a log line but the date and time (field 5).
QStringList withoutDate(const QString &line) {
    QStringList f = line.split(',');
    // Removing the date shifts every later field down by one. The assertions below count indices
    // after that shift.
    f.removeAt(5);
    return f;
}

} // namespace

// The sixth field takes the rest of the line, commas included. "x,y" stays whole, and a trailing
// comma leaves it empty.
TEST(GinhibTrials, TheLastFieldIsTheRestOfTheLine) {
    const kit::Checked c = checked("cat,dog,2,s1,t1,x,y\nsun,pen,1,s2,t2,");
    ASSERT_TRUE(c.ok()) << c.message.toStdString();
    const ginhib::Trial a = ginhib::trialFrom(c.lines[0]), b = ginhib::trialFrom(c.lines[1]);
    EXPECT_EQ((QStringList{a.st, a.sb, a.sstop, a.sftype, a.ssoa}),
              (QStringList{"cat", "dog", "s1", "t1", "x,y"}));
    EXPECT_EQ(a.sfoe, 2);
    EXPECT_EQ(b.ssoa, "");
}

TEST(GinhibTrials, ARelatedPairWantsKeypadOneAndAnUnrelatedPairKeypadThree) {
    struct Case {
        int pairClass, response;
        bool correct;
    } cases[] = {{ginhib::kClassRelated, ginhib::kResponseRelated, true},
                 {ginhib::kClassRelated, ginhib::kResponseUnrelated, false},
                 {ginhib::kClassUnrelated, ginhib::kResponseUnrelated, true},
                 {ginhib::kClassUnrelated, ginhib::kResponseRelated, false}};
    for (const Case &k : cases)
        EXPECT_EQ(ginhib::isCorrect(k.pairClass, k.response), k.correct) << k.pairClass << "/" << k.response;
}

// The ssoa field "x,y" ends up as two fields in the log line, because the line is joined with
// commas.
TEST(GinhibEngine, RunsTheTimedTrialsAndScoresTheRun) {
    ScopedVirtualClock clock;
    Rec rec;
    ginhib::Engine engine(rec, {"12", "ABC", "3", "15.56"});
    // Before start() every key is Ignored, and nothing is drawn or logged.
    EXPECT_EQ(engine.key(kSpace), ginhib::KeyOutcome::Ignored); // before Start
    engine.start(checked("cat,dog,2,s1,t1,x,y\nsun,pen,1,s2,t2,z\nhat,sky,2,s3,t3,w"));
    // The calibration takes about half a second, then 500 ms, the cross, the first word.
    EXPECT_EQ(rec.since(0),
              (QStringList{"wait=500", "fixation=on", "wait=300", "fixation=off", "first=cat"}));
    // The first event comes at 510 ms, after the calibration. Then 510 + 500 (wait) + 300 (FixD) =
    // 1310, when "cat" shows.
    EXPECT_DOUBLE_EQ(rec.events[0].atMs, 510.0);
    EXPECT_DOUBLE_EQ(rec.events.back().atMs, 1310.0);

    size_t mark = rec.events.size();
    clock->advanceMs(100);
    // The space bar clears the first word, shows the second and waits a number of ms equal to the
    // pair's third field, 2 here.
    EXPECT_EQ(engine.key(kSpace), ginhib::KeyOutcome::SecondWord);
    EXPECT_EQ(rec.since(mark),
              (QStringList{"first=", "second=dog", "wait=2"})); // sfoe ms after the space bar
    mark = rec.events.size();
    clock->advanceMs(350);
    // Pair class 2 answered with keypad 1 is logged as response "1" with an RT of 350, counted
    // from the space bar. It counts as correct, which the final 66.67 bears out.
    EXPECT_EQ(engine.key(pad(Qt::Key_1)), ginhib::KeyOutcome::Answered);
    ASSERT_EQ(rec.lines.size(), 1);
    EXPECT_EQ(withoutDate(rec.lines[0]), (QStringList{"1", "1", "12", "ABC", "3", "15.56", "t1", "cat", "dog",
                                                      "2", "s1", "1", "x", "y", "350"}));
    EXPECT_EQ(rec.since(mark).mid(0, 2), (QStringList{"times=350.00/350", "second="}));

    // An answer before the space bar, or a key of the main row, asks for the space bar.
    clock->advanceMs(100);
    // Keypad 3 before the space bar, the main-row 1 and keypad 5 all give Attention and the same
    // one message.
    for (const kit::KeyPress &k : {pad(Qt::Key_3), kit::KeyPress{Qt::Key_1, false, false}, pad(Qt::Key_5)}) {
        mark = rec.events.size();
        EXPECT_EQ(engine.key(k), ginhib::KeyOutcome::Attention);
        EXPECT_EQ(rec.since(mark), (QStringList{"attention=Please press the space bar to continue"}));
    }
    engine.key(kSpace);
    clock->advanceMs(200);
    // Keypad 3 is logged as response "2". Trial 2 has class 1, so this answer is correct.
    engine.key(pad(Qt::Key_3)); // unrelated pair: correct

    // The space bar pressed again counts the reaction time from then.
    clock->advanceMs(100);
    // A second space press restarts the reaction timer. The logged RT is 450, the time since the
    // last press, not 550.
    engine.key(kSpace);
    clock->advanceMs(100);
    engine.key(kSpace);
    clock->advanceMs(450);
    engine.key(pad(Qt::Key_3)); // related pair answered unrelated
    ASSERT_EQ(rec.lines.size(), 3);
    EXPECT_EQ(withoutDate(rec.lines[1]).mid(6),
              (QStringList{"t2", "sun", "pen", "1", "s2", "2", "z", "200"}));
    // The first two fields are the trial count and the line number, both 3 here, since randomize
    // is off.
    EXPECT_EQ(withoutDate(rec.lines[2]).mid(0, 2), (QStringList{"3", "3"}));
    EXPECT_EQ(withoutDate(rec.lines[2]).mid(11), (QStringList{"2", "w", "450"}));
    // The results come just before "finished", and they are the last two events of the run.
    EXPECT_EQ(rec.since(rec.events.size() - 2), (QStringList{"results=66.67/333.33", "finished="}));
    EXPECT_FALSE(engine.running());
    EXPECT_EQ(engine.key(kSpace), ginhib::KeyOutcome::Ignored);
}

class GinhibFormTest : public test::TaskTest {
  protected:
    TGinhib *form() { return TaskTest::form<TGinhib>("Ginhib"); }
};

TEST_F(GinhibFormTest, RunsFromTheHubsLaunchToTheThanksForm) {
    addDefinition("GINHSPP", {{"trials", "cat,dog,2,s,f,1\r\nsun,pen,1,s,f,2\r\n"},
                              {"randomize", "0"},
                              {"FixD", "200"},
                              {"inst", "Press space"}});
    ASSERT_TRUE(launch("GINHSPP", "Ginhib"));
    ASSERT_EQ(visibleForm(), form());
    EXPECT_EQ(form()->instMemo->toPlainText(), "Press space");
    // Before Start neither the space bar nor a keypad answer does anything: no dialog and no run.
    key(Qt::Key_Space, 100); // before Start: nothing
    keypad(Qt::Key_1, 100);
    EXPECT_TRUE(dialogs.log().empty());
    EXPECT_EQ(runCount(), 0);

    click(form()->StartB);
    EXPECT_EQ(runCount(), 1);
    EXPECT_FALSE(form()->StartB->isVisible());
    EXPECT_TRUE(form()->firstWordL->isVisible());
    EXPECT_EQ(form()->firstWordL->text(), "cat");

    // An answer before the space bar opens an "Attention!" dialog instead of ending the trial.
    keypad(Qt::Key_1, 300); // before the space bar
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_EQ(dialogs.log()[0].title, "Attention!");
    EXPECT_EQ(dialogs.log()[0].text, "Please press the space bar to continue");
    key(Qt::Key_Space, 100);
    EXPECT_FALSE(form()->firstWordL->isVisible());
    EXPECT_EQ(form()->secondWordL->text(), "dog");
    keypad(Qt::Key_1, 420);
    // The tick field shows the last RT, and the next pair's first word is already on screen.
    EXPECT_EQ(form()->tickTimeEdit->text(), "420");
    EXPECT_EQ(form()->firstWordL->text(), "sun");
    key(Qt::Key_Space, 100);
    keypad(Qt::Key_1, 380); // unrelated pair answered related

    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(hubMemo(), lines);
    // The sixth trial field, "1", comes after the response code "1", and the RT of 420 comes last.
    EXPECT_EQ(withoutDate(lines[0]), (QStringList{"1", "1", "12345678", "ABC", "1", "15.56", "f", "cat",
                                                  "dog", "2", "s", "1", "1", "420"}));
    EXPECT_EQ(withoutDate(lines[1]).mid(11), (QStringList{"1", "2", "380"}));
    // Only the first of the two answers is correct, giving 50.00. The mean RT is (420 + 380) / 2 =
    // 400.00.
    EXPECT_EQ(lessons->AccuracyL->text(), "50.00");
    EXPECT_EQ(lessons->MeanRTL->text(), "400.00");
    EXPECT_FALSE(runField("edate").isNull());
}

TEST_F(GinhibFormTest, AShuffledListRunsEveryLineOnce) {
    QStringList trials;
    for (int i = 0; i < 12; ++i)
        trials << QString("w%1,v%1,1,s,f,x").arg(i);
    // With randomize at "1" the order is shuffled, so the checks below go by each line's own
    // number and not by position.
    addDefinition("GINHSPP", {{"trials", trials.join("\n")}, {"randomize", "1"}});
    ASSERT_TRUE(launch("GINHSPP", "Ginhib"));
    click(form()->StartB);
    for (int i = 0; i < 12; ++i) {
        key(Qt::Key_Space, 50);
        keypad(Qt::Key_3, 300);
    }
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    QSet<QString> seen;
    for (const QString &line : trialLines()) {
        const QStringList f = line.split(',');
        // Field 1 is the 1-based line number and field 8 the first word, so line n must show
        // "w(n-1)". Twelve distinct line numbers mean that each line ran exactly once.
        EXPECT_EQ(f[8], "w" + QString::number(f[1].toInt() - 1)); // the line number names its words
        seen.insert(f[1]);
    }
    EXPECT_EQ(seen.size(), 12);
    // Every pair has class 1, and keypad 3 is correct for class 1, so accuracy is 100.00.
    EXPECT_EQ(lessons->AccuracyL->text(), "100.00");
}

// A list that fails the check shows one dialog, naming the definition in quotes and the faulty
// line and field. No run is counted, and Start stays visible.
TEST_F(GinhibFormTest, ABadListStartsNothing) {
    struct Case {
        QString name, trials, expected;
    } cases[] = {{"GINHBADA", "", "trial list is empty"},
                 {"GINHBADB", "cat,dog,2,s,f,1\nsun,pen,3,s,f,1", "line 2, field 3"}, // no pair class 3
                 {"GINHBADC", "cat,dog,2,s,f", "line 1, field 6"}};
    for (const Case &k : cases) {
        dialogs.clear();
        addDefinition(k.name, {{"trials", k.trials}});
        ASSERT_TRUE(launch(k.name, "Ginhib"));
        click(form()->StartB);
        ASSERT_EQ(dialogs.log().size(), 1u) << k.name.toStdString();
        EXPECT_TRUE(dialogs.log()[0].text.contains("\"" + k.name + "\""))
            << dialogs.log()[0].text.toStdString();
        EXPECT_TRUE(dialogs.log()[0].text.contains(k.expected)) << dialogs.log()[0].text.toStdString();
        EXPECT_EQ(runCount(), 0);
        EXPECT_TRUE(form()->StartB->isVisible());
        // The form is hidden before the next case launches it again.
        form()->hide();
    }
}
