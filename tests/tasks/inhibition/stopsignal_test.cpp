// Stop signal: the response rules, the delay staircase, the engine's timed trace,
// the form run end to end with the LabJack output, and the run's lines through
// export, decoding and analysis.
#include "analysis/analysiscore.h"
#include "app/forms.h"
#include "app/settings.h"
#include "curriculum/cdatexport.h"
#include "curriculum/studyexport.h"
#include "curriculum/thanks.h"
#include "markers/labjackud.h"
#include "support/taskfixture.h"
#include "support/tracerecorder.h"
#include "tasks/inhibition/ginhib.h"
#include "tasks/inhibition/stopsignalengine.h"
#include "tasks/inhibition/stopsignalform.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::stopsignal;

namespace {

// Logs each presenter call as an event with a name and a detail. since(from) renders the events
// from index from onward as "what=detail", so a test can take events.size() as a mark and compare
// only what followed it.
struct Rec : test::TraceRecorder<stopsignal::Presenter> {
    void showFixation(bool on) override { log("fixation", on ? "on" : "off"); }
    void showCue(const QString &text) override { log("cue", text); }
    void showStimuli(bool outer, const QString &left, const QString &right) override {
        log("stimuli", (outer ? "outer:" : "inner:") + left + "/" + right);
    }
    void hideStimuli() override { log("hide", {}); }
    void showStopSignal() override { log("stop", {}); }
    void showHint(const QString &text) override { log("hint", text); }
    void showFeedback(const QString &text) override { log("feedback", text); }
    QStringList since(size_t from) const {
        QStringList out;
        for (size_t i = from; i < events.size(); ++i)
            out << events[i].what + "=" + events[i].detail;
        return out;
    }
};

// Wraps a trial list and a fixation time into a StSigPRAC definition and checks it against
// stopsignal::spec(). FixD defaults to "0" when no value is given.
kit::Checked checked(const QString &trials, const QString &fix = "0") {
    return kit::check(kit::TaskDefinition("StSigPRAC", {{"trials", trials}, {"FixD", fix}}),
                      stopsignal::spec());
}

} // namespace

TEST(StopSignalResponses, HeldKeysPlaceStopAndCueGiveTheCode) {
    // Each row holds the held keys, the place, the stop flag, the cue and the expected code. Code
    // 0 means classify returns no value and the trial keeps waiting. Rows that give a feedback
    // text pin the whole string; the rest only check its code prefix.
    struct Case {
        unsigned held;
        int place, stop, cue;
        int code; // 0: no rule matches, the trial waits
        QString feedback = {};
    } cases[] = {
        {kCtrl | kRight, 1, 0, 3, 1, "1 : Go outside pressed outside : correct"},
        {kCtrl | kRight, 0, 0, 4, 2, "2 : Go inside pressed outside :  incorrect"},
        {kCtrl | kRight, 2, 0, 1, 2}, // a place other than 1 is the inner pair
        {kAlt | kLeft, 1, 0, 1, 3},
        {kAlt | kLeft, -1, 0, 2, 4, "4 : Go inside pressed inside  :  correct"},
        {kCtrl | kRight, 1, 1, 3, 11},
        {kAlt | kLeft, 0, 1, 4, 14, "14 : Stop inside pressed two keys indise:  incorrect"},
        {kRight, 1, 1, 1, 21},
        {kRight, 1, 1, 2, 24, "24 : Stop left outside pressed outside right : correct"}, // 22 then 24
        {kRight, 0, 1, 1, 23},
        {kLeft, 1, 1, 2, 26},
        {kLeft, 0, 1, 2, 28},
        {kCtrl, 1, 1, 2, 31},
        {kCtrl, 1, 1, 1, 32},
        {kAlt, 0, 1, 1, 33},
        {kAlt, 0, 1, 2, 34, "34 : Stop left outside pressed outside right : correct"},
        {kCtrl, 1, 0, 1, 0},  // the first key of a two-key response
        {kRight, 1, 0, 1, 0}, // one arrow on a go trial
        {kRight, 1, 1, 3, 0}, // one arrow on a stop trial cued "No Stop"
        {kAlt, 1, 1, 1, 0},
        {kCtrl | kAlt | kRight, 1, 0, 1, 0}, // held keys must be exactly a rule's
        {kCtrl | kRight | kLeft, 1, 0, 1, 0},
        {kCtrl | kRight | kOtherModifier, 1, 0, 1, 0},
        {kAlt | kRight, 0, 0, 1, 0},
        {0, 1, 1, 1, 0},
    };
    for (const Case &k : cases) {
        // The stop flag is passed as a bool, so only 1 makes a stop trial. Every match must give
        // feedback that starts with its code and " : ", for example "24 : ".
        const auto r = classify(k.held, k.place, k.stop == 1, k.cue);
        const std::string what = "keys " + std::to_string(k.held) + " place " + std::to_string(k.place) +
                                 " stop " + std::to_string(k.stop) + " cue " + std::to_string(k.cue);
        if (k.code == 0) {
            EXPECT_FALSE(r.has_value()) << what << " gave " << r->code;
            continue;
        }
        ASSERT_TRUE(r.has_value()) << what;
        EXPECT_EQ(r->code, k.code) << what;
        EXPECT_TRUE(r->feedback.startsWith(QString::number(k.code) + " : ")) << what;
        if (!k.feedback.isEmpty()) {
            EXPECT_EQ(r->feedback, k.feedback) << what;
        }
    }
}

// The rows show updateDelays starting from 150 on each side and moving each side by 50. Place 1
// with code 1 gives right 150+50=200 and left 150-50=100. Place 0 with code 2 gives right 100 and
// left 200. Place 1 with code 24 lowers both to 100.
TEST(StopSignalDelays, EachSideMovesByFiftyAfterEveryResponse) {
    struct Case {
        int place, code, right, left;
    } cases[] = {{1, 1, 200, 100}, // outer trial after a correct outside go: right up, left down
                 {0, 1, 100, 100}, {0, 2, 100, 200},
                 {1, 2, 100, 100}, {3, 2, 100, 200}, // place 3 scores as the inner pair
                 {1, 24, 100, 100}};
    for (const Case &k : cases) {
        const Delays d = updateDelays({}, k.place, k.code);
        EXPECT_EQ(d.right, k.right) << k.place << "/" << k.code;
        EXPECT_EQ(d.left, k.left) << k.place << "/" << k.code;
    }
}

TEST(StopSignalEngine, RunsTheTimedTrialsInListOrder) {
    ScopedVirtualClock clock;
    Rec rec;
    // The four stamp values reappear in each written line. Field 0 is "1" on the first line,
    // fields 1 to 3 are the first three stamp values, and field 5 is the fourth.
    Engine engine(rec, {"12", "ABC", "3", "15.56"});
    EXPECT_FALSE(engine.key(kCtrl | kRight)); // before Start
    engine.start(checked("t1,AA,BB,1,1,x,1\nt2,CC,DD,0,1,x,2\nt3,EE,FF,1,0,x,3", "250"));
    // First trial: the delay comes before the stop signal.
    EXPECT_EQ(rec.since(0), (QStringList{"fixation=on", "wait=250", "fixation=off", "cue=Maybe Stop Right",
                                         "wait=1000", "cue=", "wait=1000", "stimuli=outer:AA/BB", "wait=150",
                                         "stop=", "hint=Stop right trial "}));
    // The first trace ends at 250 ms of fixation + 1000 ms of cue + 1000 ms of blank + 150 ms of
    // default delay = 2400 ms, where the stop signal and the hint appear.
    EXPECT_DOUBLE_EQ(rec.events.back().atMs, 2400.0);

    // A key 19 ms after the end of the trace is refused. 281 ms more makes 300, the time written
    // in the first line with code 21: Right alone, outer pair, stop trial, cue 1.
    clock->advanceMs(19);
    EXPECT_FALSE(engine.key(kRight)); // under the 20 ms floor
    clock->advanceMs(281);
    size_t mark = rec.events.size();
    EXPECT_TRUE(engine.key(kRight));
    ASSERT_EQ(rec.lines.size(), 1);
    QStringList f = rec.lines[0].split(',');
    EXPECT_EQ(f.mid(0, 4), (QStringList{"1", "12", "ABC", "3"}));
    EXPECT_EQ(f.mid(5), (QStringList{"15.56", "t1", "AA", "BB", "1", "1", "x", "1", "21", "300"}));
    // Later trials: the stop signal with the stimuli, then the delay, then the update.
    EXPECT_EQ(rec.since(mark),
              (QStringList{"feedback=21 : Stop right outside pressed outside right : incorrect",
                           "hide=", "line=" + rec.lines[0], "fixation=on", "wait=250", "fixation=off",
                           "cue=Maybe Stop Left", "wait=1000", "cue=", "wait=1000", "stimuli=inner:CC/DD",
                           "stop=", "wait=150", "hint=Stop left trial "}));
    // Code 21 on the outer pair lowered both delays from 150 to 100.
    EXPECT_EQ(engine.delays().right, 100);
    EXPECT_EQ(engine.delays().left, 100);

    clock->advanceMs(250);
    // Trial two is a stop trial cued 2 on the inner pair. Alt alone after 250 ms gives code 34,
    // and fields 13 and 14 of its line hold the code and the time.
    EXPECT_TRUE(engine.key(kAlt)); // one key suffices on a stop trial
    EXPECT_EQ(rec.lines[1].split(',').mid(13), (QStringList{"34", "250"}));
    EXPECT_EQ(rec.only("hint").back().detail, "Go trial out");
    // Ctrl alone at 100 ms is refused. Ctrl+Right 50 ms later is written as 150, so the refused
    // key did not restart the timing.
    clock->advanceMs(100);
    EXPECT_FALSE(engine.key(kCtrl)); // the trial waits for the arrow
    clock->advanceMs(50);
    EXPECT_TRUE(engine.key(kCtrl | kRight));
    EXPECT_EQ(rec.lines[2].split(',').mid(13), (QStringList{"1", "150"}));
    // After the third line the run reports finished exactly once, and any further key is refused.
    EXPECT_EQ(rec.finishedCount, 1);
    EXPECT_FALSE(engine.key(kCtrl | kRight));
}

// Seven outer go trials answered with Alt+Left give code 3 each time, and each answer lowers both
// delays by 50.
TEST(StopSignalEngine, TheStaircaseGoesBelowZeroAndThenShowsTheSignalAtOnce) {
    ScopedVirtualClock clock;
    Rec rec;
    Engine engine(rec, {"12", "ABC", "3", "15.56"});
    QStringList trials;
    for (int i = 0; i < 7; ++i)
        trials << "g,A,B,1,0,x,3"; // outer go trials, answered inside (code 3): both delays fall
    trials << "s,A,B,1,1,x,1";
    engine.start(checked(trials.join('\n')));
    std::vector<int> right;
    // The right delay is read before each answer, giving 150 down to -150 in steps of 50 with no
    // floor at zero.
    for (int i = 0; i < 7; ++i) {
        right.push_back(engine.delays().right);
        clock->advanceMs(300);
        ASSERT_TRUE(engine.key(kAlt | kLeft));
    }
    EXPECT_EQ(right, (std::vector<int>{150, 100, 50, 0, -50, -100, -150}));
    // Six falls from 150: the stop trial's delay is -150, so the "X" and the
    // stimuli come together and the clock starts at once.
    const auto stimuli = rec.only("stimuli").back();
    const auto stop = rec.only("stop").back();
    const auto hint = rec.only("hint").back();
    // The stop signal and the hint carry the same time as the stimuli, and the hint is the last
    // event, so no wait lies between them.
    EXPECT_DOUBLE_EQ(stop.atMs, stimuli.atMs);
    EXPECT_DOUBLE_EQ(hint.atMs, stimuli.atMs);
    EXPECT_EQ(rec.events.back().what, "hint");
    // After the seventh fall both sides stand at -200; the staircase keeps going below zero.
    EXPECT_EQ(engine.delays().right, -200);
    EXPECT_EQ(engine.delays().left, -200);
}

// Fixture for the form. sendKey delivers one raw press or release straight to the form, which is
// needed for sequences of separate presses and releases. addStopSignal stores three trials, the
// third with place 7.
class StopSignalFormTest : public test::TaskTest {
  protected:
    Tstopsignalform *form() { return TaskTest::form<Tstopsignalform>("stopsignalform"); }
    void sendKey(QEvent::Type type, int key, Qt::KeyboardModifiers mods) {
        QKeyEvent e(type, key, mods);
        QApplication::sendEvent(form(), &e);
    }
    void addStopSignal() {
        addDefinition("StSigPRAC", {{"trials", "a,L1,R1,1,0,x,3\r\nb,L2,R2,0,1,x,2\r\nc,L3,R3,7,0,x,4\r\n"},
                                    {"FixD", "0"}});
    }
};

// With the simulated LabJack, Start writes 3 V to the analogue output, and the last DAC event
// still reads 3 V after the run ends.
TEST_F(StopSignalFormTest, RunsFromTheHubsLaunchWithTheOutputAtThreeVolts) {
    setSetting("markers/labjack", "simulated");
    labjack::simulatedU3().clearEvents();
    addStopSignal();
    ASSERT_TRUE(launch("StSigPRAC", "stopsignalform"));
    ASSERT_EQ(visibleForm(), form());
    EXPECT_TRUE(form()->nostart());
    key(Qt::Key_Right, 500, Qt::ControlModifier); // before Start: nothing
    EXPECT_EQ(runCount(), 0);

    click(form()->startbtn);
    EXPECT_EQ(runCount(), 1);
    EXPECT_TRUE(form()->stimPanel->isVisible());
    EXPECT_FALSE(form()->instMemo->isVisible());
    const auto &dac = labjack::simulatedU3().events();
    ASSERT_FALSE(dac.empty());
    EXPECT_EQ(dac.back().channel, -1); // analogue output 0
    EXPECT_DOUBLE_EQ(dac.back().level, 3.0);
    EXPECT_FALSE(form()->errorMemo->isVisible());
    EXPECT_EQ(form()->outerLeftL->text(), "L1");
    EXPECT_EQ(form()->hintL->text(), "Go trial out");

    // Right held first, then Ctrl added: the two keys held give the response.
    runFor(200);
    sendKey(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // Right alone matches no go rule, so the first trial is still waiting.
    EXPECT_EQ(form()->engine()->pi(), 0);
    runFor(150);
    // Pressing Ctrl while Right is held makes Ctrl+Right, which answers at 200+150=350 ms, the
    // time in the first line. The releases that follow change nothing.
    sendKey(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    sendKey(QEvent::KeyRelease, Qt::Key_Right, Qt::ControlModifier);
    sendKey(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    EXPECT_EQ(form()->engine()->pi(), 1);
    EXPECT_EQ(form()->feedbackL->text(), "1 : Go outside pressed outside : correct");
    EXPECT_EQ(form()->innerLeftL->text(), "L2");
    EXPECT_TRUE(form()->stopL->isVisible());

    // The second line's time is 10+300+100=410 ms. The press under the floor and the press with
    // Shift are both refused without resetting the timing.
    key(Qt::Key_Left, 10, Qt::AltModifier); // under the floor
    EXPECT_EQ(form()->engine()->pi(), 1);
    key(Qt::Key_Left, 300, Qt::AltModifier | Qt::ShiftModifier); // Shift makes it no response
    EXPECT_EQ(form()->engine()->pi(), 1);
    key(Qt::Key_Alt, 100, Qt::AltModifier); // Alt alone on a stop trial cued left
    EXPECT_EQ(form()->engine()->pi(), 2);
    EXPECT_FALSE(form()->stopL->isVisible());
    // Alt+Left on the third trial gives code 4 at 500 ms and ends the run at the Thanks form.
    key(Qt::Key_Left, 500, Qt::AltModifier); // place 7 is the inner pair

    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 3);
    // The same three lines appear in the stored run, in the hub's memo and in the form's log.
    EXPECT_EQ(hubMemo(), lines);
    EXPECT_EQ(form()->logMemo->toPlainText().split('\n'), lines);
    const QStringList first = lines[0].split(',');
    EXPECT_EQ(first.mid(0, 4), (QStringList{"1", "12345678", "ABC", "1"}));
    EXPECT_EQ(first.mid(5), (QStringList{"15.56", "a", "L1", "R1", "1", "0", "x", "3", "1", "350"}));
    EXPECT_EQ(lines[1].split(',').mid(13), (QStringList{"34", "410"}));
    EXPECT_EQ(lines[2].split(',').mid(13), (QStringList{"4", "500"}));
    EXPECT_EQ(form()->feedbackL->text(), "4 : Go inside pressed inside  :  correct");
    // A set edate shows that the run was closed.
    EXPECT_FALSE(runField("edate").isNull());
    EXPECT_DOUBLE_EQ(labjack::simulatedU3().events().back().level, 3.0); // stays on after the run
}

// With no LabJack, Start shows errorMemo with the error number for a missing device, the connect
// note and a row of 30 plus signs. No dialog opens, and the first trial still takes an answer at
// 300 ms.
TEST_F(StopSignalFormTest, WithoutALabJackTheFailuresAreListedAndTheTaskRuns) {
    setSetting("markers/labjack", "none");
    addStopSignal();
    ASSERT_TRUE(launch("StSigPRAC", "stopsignalform"));
    click(form()->startbtn);
    EXPECT_TRUE(form()->errorMemo->isVisible());
    const QString report = form()->errorMemo->toPlainText();
    EXPECT_TRUE(report.contains(QString("Error number = %1").arg(labjack::LJE_LABJACK_NOT_FOUND)))
        << report.toStdString();
    EXPECT_TRUE(report.contains("Above error will occured, please make sure DAC is connected"));
    EXPECT_TRUE(report.contains(QString(30, '+')));
    EXPECT_TRUE(dialogs.log().empty());
    key(Qt::Key_Right, 300, Qt::ControlModifier);
    EXPECT_EQ(form()->engine()->pi(), 1);
}

// Each bad list yields one dialog naming the line and field, records no run, leaves the form
// unstarted and ignores keys. StSigBADD has only six fields, so it fails at field 7. The form is
// hidden before the next case is launched.
TEST_F(StopSignalFormTest, ABadListStartsNothing) {
    struct Case {
        QString name, trials, expected;
    } cases[] = {{"StSigBADA", "a,L,R,1,0,x,1\na,L,R,1,2,x,1", "line 2, field 5"}, // stop is 0 or 1
                 {"StSigBADB", "a,L,R,1,0,x,5", "line 1, field 7"},                // cue 1 ... 4
                 {"StSigBADC", "a,L,R,x,0,x,1", "line 1, field 4"},
                 {"StSigBADD", "a,L,R,1,0,x", "line 1, field 7"}};
    for (const Case &k : cases) {
        dialogs.clear();
        addDefinition(k.name, {{"trials", k.trials}});
        ASSERT_TRUE(launch(k.name, "stopsignalform"));
        click(form()->startbtn);
        ASSERT_EQ(dialogs.log().size(), 1u) << k.name.toStdString();
        EXPECT_TRUE(dialogs.log()[0].text.contains(k.expected)) << dialogs.log()[0].text.toStdString();
        EXPECT_EQ(runCount(), 0);
        EXPECT_TRUE(form()->nostart());
        key(Qt::Key_Right, 300, Qt::ControlModifier);
        EXPECT_EQ(runCount(), 0);
        form()->hide();
    }
}

// Both tasks' lines leave in the export and come back, unchanged, in the
// analysis's table of other tasks.
TEST_F(StopSignalFormTest, RunsAreExportedDecodedAndAnalysed) {
    // Two Ginhib trials, each a space and then keypad 1 at 420 or 421 ms, are followed by three
    // stop signal trials, giving five lines in all.
    addDefinition("GINHSPP", {{"trials", "cat,dog,2,s,f,1\nsun,pen,1,s,f,2"}, {"randomize", "0"}});
    ASSERT_TRUE(launch("GINHSPP", "Ginhib"));
    click(TaskTest::form<TGinhib>("Ginhib")->StartB);
    for (int i = 0; i < 2; ++i) {
        key(Qt::Key_Space, 100);
        keypad(Qt::Key_1, 420 + i);
    }
    QStringList lines = trialLines();
    Thanks->hide(); // back at the hub
    addStopSignal();
    ASSERT_TRUE(launch("StSigPRAC", "stopsignalform"));
    click(form()->startbtn);
    key(Qt::Key_Right, 300, Qt::ControlModifier);
    key(Qt::Key_Left, 310, Qt::AltModifier);
    key(Qt::Key_Left, 320, Qt::AltModifier);
    lines << trialLines();
    ASSERT_EQ(lines.size(), 5);

    // Exports the study for 12345678 and ABC into the home directory. That written file is what
    // the analysis reads.
    const cdat::WrittenExport written = cdat::exportStudy(hub::readStudyExport(DBform->study()), "12345678",
                                                          "ABC", QDateTime::currentDateTime(), home.path());
    ASSERT_TRUE(written.ok()) << written.error.toStdString();
    analysis::AnalysisOptions o;
    o.outputDir = home.path();
    analysis::AnalysisCore core(o);
    // analyze must return 0 for the file. The Assess text is then split on CRLF with empty pieces
    // dropped, and each of the five lines must appear among the rows exactly as it was written.
    EXPECT_EQ(core.analyze({written.path}), 0);
    const QStringList routed =
        QString::fromUtf8(core.text(analysis::Kind::Assess).text).split("\r\n", Qt::SkipEmptyParts);
    for (const QString &line : lines)
        EXPECT_TRUE(routed.contains(line)) << line.toStdString();
}
