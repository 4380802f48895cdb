// Working memory: processing pools, the engine's timed trace, the paced beeps,
// and the form run end to end from the hub's launch in virtual time, through the
// export into the analysis's working-memory table.
#include "analysis/analysiscore.h"
#include "app/forms.h"
#include "app/rng.h"
#include "curriculum/cdatexport.h"
#include "curriculum/hublogic.h"
#include "curriculum/lessons.h"
#include "curriculum/studyexport.h"
#include "curriculum/thanks.h"
#include "data/dbform.h"
#include "support/taskfixture.h"
#include "support/tracerecorder.h"
#include "tasks/further/wmengine.h"
#include "tasks/further/wmform.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

// A trial line: two unused fields, the span, twelve items "W1" ... "W12".
QString trialLine(int span, const QString &tag = "W") {
    // Fifteen fields: x, y, the span, then tag1 to tag12. For example, trialLine(2) gives
    // "x,y,2,W1,...,W12".
    QStringList f{"x", "y", QString::number(span)};
    for (int i = 1; i <= 12; ++i)
        f << tag + QString::number(i);
    return f.join(',');
}

// Fields of a line as the analysis splits them: empty fields dropped.
QStringList analysisFields(const QString &line) {
    // Dropping empty fields shifts every later index. An index checked here matches the plain
    // split only if no earlier field is empty.
    return line.split(',', Qt::SkipEmptyParts);
}

// The value an equation "(a op b) op c = r" states and the value it has.
std::pair<int, int> equationValues(const QString &text) {
    // Accepts only "(a op b) op2 c = r", where op is one of x / + - and op2 is + or -. Only r may
    // be negative.
    static const QRegularExpression re(R"(^\((\d+) ([x/+-]) (\d+)\) ([+-]) (\d+) = (-?\d+)$)");
    const auto m = re.match(text);
    EXPECT_TRUE(m.hasMatch()) << text.toStdString();
    const int a = m.captured(1).toInt(), b = m.captured(3).toInt(), c = m.captured(5).toInt();
    const QString op = m.captured(2);
    // "/" uses integer division, so the check below requires a to divide evenly by b. For example,
    // "(6 / 3) + 1 = 3" gives 2 + 1 = 3.
    int v = op == "x" ? a * b : op == "/" ? a / b : op == "+" ? a + b : a - b;
    if (op == "/") {
        EXPECT_EQ(a % b, 0) << text.toStdString();
    }
    v = m.captured(4) == "+" ? v + c : v - c;
    // Returned as {stated, actual}. An equation is right when the two are equal.
    return {m.captured(6).toInt(), v};
}

// Turns each Presenter call into an event named after the call. texts() flattens the events into
// "what=detail" strings for whole-sequence comparisons.
struct Rec : test::TraceRecorder<wm::Presenter> {
    void showFixation(bool on) override { log("fixation", on ? "on" : "off"); }
    void showItem(const QString &text) override { log("item", text); }
    void showAnswer(bool on) override { log("answer", on ? "on" : "off"); }
    void showScore(const QString &text) override { log("score", text); }
    void showRecall(bool on, const QStringList &captions) override {
        // An open recall logs all twelve captions joined with '|'. Closing it logs "off".
        log("recall", on ? captions.join('|') : "off");
    }
    void setBox(int button, const QString &text) override {
        log("box", QString("%1:%2").arg(button).arg(text));
    }
    QStringList texts() const {
        QStringList out;
        for (const auto &e : events)
            out << e.what + "=" + e.detail;
        return out;
    }
};

// Builds a WMPRAC definition with randomize and PrimeD defaulting to "0" and "300", then checks it
// against the engine's spec. The result is what Engine::start takes.
kit::Checked checked(const QString &trials, const QString &randomize = "0", const QString &prime = "300") {
    return kit::check(
        kit::TaskDefinition("WMPRAC", {{"trials", trials}, {"randomize", randomize}, {"PrimeD", prime}}),
        wm::spec());
}

} // namespace

// The item text is everything before the last comma, so commas inside a sentence survive. Blank
// and CRLF lines are skipped. A flag other than 0 or 1, or a line with no comma, fails with the
// pool name and line number. A pool with no lines fails with its own message.
TEST(WmPools, ParseTextBeforeTheLastCommaAndRejectBadLines) {
    struct Case {
        QString text;
        bool ok;
        QString firstText;
        bool firstYes;
        QString error;
    } cases[] = {
        {"Jane forgot her umbrella, and got wet.,1\n", true, "Jane forgot her umbrella, and got wet.", true,
         ""},
        {"\r\n(2 x 1) - 1 = 1,0\r\n\r\n", true, "(2 x 1) - 1 = 1", false, ""},
        {"A sentence,1\nno flag here\n", false, "", false, "Pool, line 2"},
        {"A sentence,2\n", false, "", false, "Pool, line 1"},
        {"\n\n", false, "", false, "Pool holds no processing items"},
    };
    for (const Case &k : cases) {
        const wm::Pool p = wm::parsePool(k.text, "Pool");
        EXPECT_EQ(p.ok(), k.ok) << k.text.toStdString();
        if (k.ok) {
            ASSERT_FALSE(p.items.empty());
            EXPECT_EQ(p.items[0].text, k.firstText);
            EXPECT_EQ(p.items[0].yes, k.firstYes);
        } else {
            EXPECT_TRUE(p.error.contains(k.error)) << p.error.toStdString();
        }
    }
}

// Each built-in equation's flag must agree with its own arithmetic. Exactly 38 of the 76 are
// flagged yes.
TEST(WmPools, BuiltInPoolsHaveTheirSizesAndEveryFlagIsTrue) {
    const wm::Pool sentences = wm::parsePool(wm::sentencePool().join('\n'), "s");
    const wm::Pool equations = wm::parsePool(wm::equationPool().join('\n'), "e");
    ASSERT_TRUE(sentences.ok() && equations.ok());
    EXPECT_EQ(sentences.items.size(), 79u);
    EXPECT_EQ(equations.items.size(), 76u);
    int yes = 0;
    for (const auto &item : equations.items) {
        const auto [stated, actual] = equationValues(item.text);
        EXPECT_EQ(stated == actual, item.yes) << item.text.toStdString();
        yes += item.yes;
    }
    EXPECT_EQ(yes, 38); // as many right as wrong equations
}

// A pinned seed and a virtual clock make the drawn positions and event times repeatable. With span
// 2 the trial shows two memory items, each followed by one processing item.
TEST(WmEngine, RunsTheTimedTrialScoresAndRecordsRecall) {
    ScopedVirtualClock clock;
    pinSeed(11);
    Rec rec;
    wm::Engine engine(rec, {"12", "ABC", "3", "15.56"});
    // A two-line pool: every draw is one of them, never an empty item.
    engine.start(checked(trialLine(2)), {{"Sensible one.", true}, {"Sensible two.", true}});
    const auto pres = engine.presentation();
    const QString item1 = QString("W%1").arg(pres[0]), item2 = QString("W%1").arg(pres[1]);
    QStringList got = rec.texts();
    // Score reset, a 1000 ms fixation, the memory item, a PrimeD wait of 300 ms, then the
    // processing item with the answer buttons. This puts the last event at 1000 + 300 = 1300 ms.
    ASSERT_EQ(got.size(), 8);
    EXPECT_EQ(got.mid(0, 6), (QStringList{"score=0", "fixation=on", "wait=1000", "fixation=off",
                                          "item=" + item1, "wait=300"}));
    EXPECT_TRUE(got[6] == "item=Sensible one." || got[6] == "item=Sensible two.") << got[6].toStdString();
    EXPECT_EQ(got[7], "answer=on");
    EXPECT_DOUBLE_EQ(rec.events.back().atMs, 1300.0);

    // An answer 10 ms after onset is refused, and the refused press does not restart timing. The
    // next accepted answer therefore measures 10 + 500 = 510 ms.
    clock->advanceMs(10); // under the floor
    EXPECT_FALSE(engine.answer(wm::Answer::Yes));
    clock->advanceMs(500);
    EXPECT_TRUE(engine.answer(wm::Answer::Yes)); // rt 510, right
    clock->advanceMs(700);
    // The second processing answer completes span 2 and moves the engine to Recall. The running
    // score goes from 1.00 after one right answer to 0.50 after a wrong one.
    EXPECT_TRUE(engine.answer(wm::Answer::Other)); // rt 700, never right
    EXPECT_EQ(engine.phase(), wm::Phase::Recall);
    got = rec.texts().mid(8);
    ASSERT_EQ(got.size(), 9);
    EXPECT_EQ(got[0], "score=1.00");
    EXPECT_EQ(got.mid(1, 2), (QStringList{"item=" + item2, "wait=300"}));
    EXPECT_EQ(got.mid(4), (QStringList{"answer=on", "score=0.50", "item=", "answer=off",
                                       "recall=W1|W2|W3|W4|W5|W6|W7|W8|W9|W10|W11|W12"}));

    // Recall: first item, a blank removed again, another blank, the second item.
    EXPECT_TRUE(engine.recall(pres[0]));
    EXPECT_TRUE(engine.blank());
    EXPECT_TRUE(engine.clear()); // removes the blank, empties no box
    EXPECT_TRUE(engine.blank());
    EXPECT_TRUE(engine.recall(pres[1]));
    EXPECT_EQ(engine.recallSequence(), (std::vector<int>{pres[0], wm::kBlank, pres[1]}));
    EXPECT_EQ(rec.only("box").size(), 2u);
    EXPECT_EQ(rec.only("box")[0].detail, QString("%1:1").arg(pres[0]));
    EXPECT_EQ(rec.only("box")[1].detail, QString("%1:3").arg(pres[1]));
    EXPECT_TRUE(engine.done());
    ASSERT_EQ(rec.lines.size(), 1);
    EXPECT_EQ(rec.finishedCount, 1);

    const QString line = rec.lines[0];
    const QStringList f = line.split(',');
    // The leading fields are trial number, trial order, sid, sida and session. Field 6 carries the
    // fourth sign-in value.
    EXPECT_EQ(f.mid(0, 5), (QStringList{"1", "1", "12", "ABC", "3"}));
    EXPECT_EQ(f[6], "15.56");
    // 510 + 300 (second memory item) + 700, run into the definition line
    EXPECT_EQ(f[7], "1510x");
    // The definition line's remaining 14 fields follow unchanged: y, the span and the twelve
    // items.
    EXPECT_EQ(f.mid(8, 14).join(','), trialLine(2).section(',', 1));
    // From field 22: score, "P", the definition name and twelve presentation slots. Then come
    // three blocks, each a marker followed by twelve zero-padded slots: "A" with the recall
    // sequence (a blank is -9), "rt" with reaction times, and "C" with correctness.
    const QString tail = f.mid(22).join(',');
    QStringList expected{"0.50", "P", "WMPRAC", QString::number(pres[0]), QString::number(pres[1])};
    for (int i = 0; i < 10; ++i)
        expected << "0";
    expected << "A" << QString::number(pres[0]) << "-9" << QString::number(pres[1]);
    for (int i = 0; i < 9; ++i)
        expected << "0";
    expected << "rt"
             << "510"
             << "700";
    for (int i = 0; i < 10; ++i)
        expected << "0";
    expected << "C"
             << "1"
             << "0";
    for (int i = 0; i < 10; ++i)
        expected << "0";
    EXPECT_EQ(tail, expected.join(','));
    // WMPRAC sits at index 24 in both splits, so the analysis finds the name where the raw line
    // has it.
    EXPECT_EQ(analysisFields(line).value(24), "WMPRAC"); // where the analysis looks
    unpinSeed();
}

// With randomize 0, field 1 follows the definition's line order. Every trial repeats the 1000 ms
// fixation, then the 250 ms PrimeD wait.
TEST(WmEngine, TrialOrderAndLaterTrialsShowItemsForPrimeD) {
    ScopedVirtualClock clock;
    pinSeed(5);
    Rec rec;
    wm::Engine engine(rec, {"12", "ABC", "3", "15.56"});
    engine.start(checked(trialLine(1, "A") + "\n" + trialLine(1, "B") + "\n" + trialLine(1, "C"), "0", "250"),
                 {{"Item.", false}});
    for (int t = 0; t < 3; ++t) {
        clock->advanceMs(400);
        // Span 1 means one No answer ends processing. The empty recall is then accepted by done().
        ASSERT_TRUE(engine.answer(wm::Answer::No));
        ASSERT_TRUE(engine.done());
    }
    EXPECT_EQ(rec.finishedCount, 1);
    QStringList order;
    for (const QString &l : rec.lines)
        order << l.section(',', 1, 1);
    EXPECT_EQ(order, (QStringList{"1", "2", "3"})); // randomize 0: list order
    QStringList waits;
    for (const auto &e : rec.only("wait"))
        waits << e.detail;
    EXPECT_EQ(waits, (QStringList{"1000", "250", "1000", "250", "1000", "250"}));
    unpinSeed();
}

// tick() plays nothing before start(). After start(), exactly 151 ticks play, one of them marked
// last, and then running() turns false. A second start() resets the count.
TEST(WmBeeps, PlaysOneHundredFiftyOneBeepsAndRestartsOnEachStart) {
    wm::BeepSequence beeps;
    EXPECT_FALSE(beeps.tick().play); // not started
    beeps.start();
    int plays = 0, lasts = 0;
    for (int i = 0; i < 200; ++i) {
        const auto t = beeps.tick();
        plays += t.play;
        lasts += t.last;
    }
    EXPECT_EQ(plays, 151);
    EXPECT_EQ(lasts, 1);
    beeps.start();
    for (int i = 0; i < 100; ++i)
        beeps.tick();
    beeps.start(); // a press in the middle counts from 0 again
    plays = 0;
    while (beeps.running())
        plays += beeps.tick().play;
    EXPECT_EQ(plays, 151);
}

class WmFormTest : public test::TaskTest {
  protected:
    // shownItem() returns empty while the item label is hidden. shownIsRight() asserts that the
    // shown text parses as an equation.
    Twmform *form() { return TaskTest::form<Twmform>("wmform"); }
    void pressAnswer(Qt::MouseButton b, double afterMs) { press(form()->AnswerB, b, afterMs); }
    QString shownItem() const { return wmform->ItemL->isVisible() ? wmform->ItemL->text() : QString(); }
    // Whether the equation now shown is right, from its own arithmetic.
    bool shownIsRight() {
        const auto [stated, actual] = equationValues(shownItem());
        return stated == actual;
    }
    // Adds the regs row for participant 12345678/ABC that holds the own word list, the own
    // processing pool and the wmhave flag.
    void addRegs(const QString &words = {}, const QString &second = {}, int have = 0) {
        auto regs = openTable("regs");
        ASSERT_TRUE(regs->append());
        regs->fieldByName("sid").setInteger(12345678);
        regs->fieldByName("sida").setString("ABC");
        regs->fieldByName("wmwords").setString(words);
        regs->fieldByName("wmsecond").setString(second);
        regs->fieldByName("wmhave").setInteger(have);
        ASSERT_TRUE(regs->post());
    }
};

// stypes 1 gives equations, so shownIsRight() can score each answer from the text alone. PrimeD
// 200 sets the wait after each memory item.
TEST_F(WmFormTest, RunsEquationsWithRecallToTheThanksFormAndIntoTheAnalysis) {
    pinSeed(3);
    addDefinition("WMPRAC", {{"trials", trialLine(2) + "\r\n" + trialLine(1, "Q") + "\r\n"},
                             {"randomize", "0"},
                             {"stypes", "1"},
                             {"PrimeD", "200"},
                             {"inst", "Remember the items."}});
    ASSERT_TRUE(launch("WMPRAC", "wmform"));
    ASSERT_EQ(visibleForm(), form());
    EXPECT_EQ(form()->instMemo->toPlainText(), "Remember the items.");
    click(form()->StartB);
    ASSERT_EQ(runCount(), 1);
    EXPECT_TRUE(form()->AnswerB->isVisible());
    const auto pres = form()->engine()->presentation();

    // Trial 1: the right button says No, the middle button is always wrong.
    const bool right1 = shownIsRight();
    // The right button answers No, so it is correct exactly when the shown equation is wrong. The
    // middle button counts as wrong.
    pressAnswer(Qt::RightButton, 450);
    pressAnswer(Qt::MiddleButton, 550);
    ASSERT_TRUE(form()->RecallB[0]->isVisible());
    EXPECT_FALSE(form()->AnswerB->isVisible());
    // Recall boxes are indexed from 0 and captioned from the definition line, so box 4 reads W5.
    EXPECT_EQ(form()->RecallB[4]->text(), "W5");
    // pres[1] is recalled first. The blank is cleared and then re-entered, so pres[0] lands at
    // position 3.
    click(form()->RecallB[size_t(pres[1] - 1)]);
    click(form()->SpaceB);
    click(form()->ClearB);
    click(form()->SpaceB);
    click(form()->RecallB[size_t(pres[0] - 1)]);
    EXPECT_EQ(form()->RecallE[size_t(pres[1] - 1)]->text(), "1");
    EXPECT_EQ(form()->RecallE[size_t(pres[0] - 1)]->text(), "3");
    click(form()->DoneB);
    EXPECT_FALSE(form()->RecallB[0]->isVisible());
    // Done hides the recall panel and empties its boxes for the next trial.
    EXPECT_TRUE(form()->RecallE[size_t(pres[1] - 1)]->text().isEmpty());

    // Trial 2: the left button says Yes.
    const auto pres2 = form()->engine()->presentation();
    const bool right2 = shownIsRight();
    pressAnswer(Qt::LeftButton, 300);
    click(form()->RecallB[size_t(pres2[0] - 1)]);
    click(form()->DoneB);

    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(hubMemo(), lines);
    const QStringList a = lines[0].split(','), b = lines[1].split(',');
    EXPECT_EQ(a.mid(0, 5), (QStringList{"1", "1", "12345678", "ABC", "1"}));
    // 450 ms answer + 200 ms PrimeD + 550 ms answer = 1200.
    EXPECT_EQ(a[7], "1200x"); // 450 + 200 + 550
    // Only the No answer can be right, so the score is 0.50 when the equation was wrong and 0.00
    // otherwise.
    EXPECT_EQ(a[22], QString::number((right1 ? 0 : 1) / 2.0, 'f', 2));
    EXPECT_EQ(a.mid(25, 2), (QStringList{QString::number(pres[0]), QString::number(pres[1])}));
    // The recall block stores recalled positions in order, with the blank written as -9.
    EXPECT_EQ(a.mid(37, 4), (QStringList{"A", QString::number(pres[1]), "-9", QString::number(pres[0])}));
    EXPECT_EQ(a.mid(50, 3), (QStringList{"rt", "450", "550"}));
    EXPECT_EQ(a.mid(63, 3), (QStringList{"C", right1 ? "0" : "1", "0"}));
    EXPECT_EQ(b.mid(0, 2), (QStringList{"2", "2"}));
    EXPECT_EQ(b[7], "300x");
    // Field 63 is the "C" marker, and field 64 holds the first processing answer's correctness.
    EXPECT_EQ(b.mid(63, 2), (QStringList{"C", right2 ? "1" : "0"}));
    EXPECT_EQ(b[37 + 1], QString::number(pres2[0]));
    // The run's edate is set only after every trial finished.
    EXPECT_FALSE(runField("edate").isNull());

    // Export, decode and analyse: both lines land in the working-memory table.
    const auto written = cdat::exportStudy(hub::readStudyExport(DBform->study()), "12345678", "ABC",
                                           QDateTime(QDate(2026, 12, 13), QTime(15, 4, 5)), home.path());
    ASSERT_TRUE(written.ok()) << written.error.toStdString();
    analysis::AnalysisOptions o;
    o.outputDir = home.path();
    analysis::AnalysisCore core(o);
    EXPECT_EQ(core.analyze({written.path}), 0);
    const QString wmText = QString::fromUtf8(core.text(analysis::Kind::WM).text);
    EXPECT_EQ(core.text(analysis::Kind::WM).lines, 2) << wmText.toStdString();
    EXPECT_TRUE(wmText.contains(lines[0])) << wmText.toStdString();
    unpinSeed();
}

TEST_F(WmFormTest, ABadSpanStartsNothing) {
    addDefinition("WMEMSP", {{"trials", trialLine(3) + "\n" + trialLine(13)}, {"stypes", "0"}});
    ASSERT_TRUE(launch("WMEMSP", "wmform"));
    click(form()->StartB);
    ASSERT_EQ(dialogs.log().size(), 1u) << dialogs.texts().join("|").toStdString();
    EXPECT_TRUE(dialogs.log()[0].text.contains("line 2, field 3")) << dialogs.log()[0].text.toStdString();
    EXPECT_EQ(runCount(), 0);
    EXPECT_TRUE(form()->StartB->isVisible());
}

// wordEntry opens the word panel first. Loaded words and a distractor pool must pass the same
// checks as definition pools before they are saved to regs.
TEST_F(WmFormTest, ParticipantListsAreEnteredCheckedSavedAndRun) {
    addRegs();
    addDefinition("WMIDIO", {{"stypes", "2"}, {"PrimeD", "100"}});
    lessons->show();
    hub::LaunchRequest r;
    r.definition = "WMIDIO";
    r.form = "wmform";
    r.wordEntry = true;
    ASSERT_TRUE(hub::launchByName(r, lessons));
    ASSERT_TRUE(form()->WordPanel->isVisible());

    const QString words = home.file("mywords.txt");
    QFile file(words);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((trialLine(1, "Own") + "\n").toUtf8());
    file.close();
    // The queued dialog answer supplies the file path for the open dialog.
    dialogs.push(ui::Answer::withText(words));
    click(form()->OpenWordsB);
    EXPECT_EQ(dialogs.log().back().title, "Open wm word file");
    EXPECT_EQ(form()->WordsMemo->toPlainText(), trialLine(1, "Own") + "\n");

    form()->DistractorsMemo->setPlainText("Only one line without a flag");
    // The save is refused, and the panel stays open, because the single distractor line has no
    // comma and flag.
    click(form()->SaveWordsB); // refused: the pool line has no flag
    EXPECT_TRUE(dialogs.log().back().text.contains("Distractors, line 1"))
        << dialogs.log().back().text.toStdString();
    EXPECT_TRUE(form()->WordPanel->isVisible());

    // A pool shorter than the draw range: only its own line is ever drawn.
    form()->DistractorsMemo->setPlainText("My own, sensible item.,1\n");
    click(form()->SaveWordsB);
    EXPECT_FALSE(form()->WordPanel->isVisible());
    auto regs = openTable("regs");
    regs->last();
    // Saving sets wmhave to 1 and stores the pool text verbatim.
    EXPECT_EQ(regs->fieldByName("wmhave").asInteger(), 1);
    EXPECT_EQ(regs->fieldByName("wmsecond").asString(), "My own, sensible item.,1\n");

    click(form()->StartB);
    EXPECT_EQ(shownItem(), "My own, sensible item.");
    // The item is flagged 1, so Left (Yes) scores 1.00.
    pressAnswer(Qt::LeftButton, 400);
    click(form()->RecallB[size_t(form()->engine()->presentation()[0] - 1)]);
    // Recall captions come from the participant's own word line.
    EXPECT_EQ(form()->RecallB[0]->text(), "Own1");
    click(form()->DoneB);
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].split(',').value(22), "1.00");
    EXPECT_EQ(analysisFields(lines[0]).value(24), "WMIDIO");
}

// Without beep.wav in the home directory, pressing RNGB only reports the missing file, and the
// timer stays off.
TEST_F(WmFormTest, PacedBeepsNeedTheirSoundAndRestartOnEachPress) {
    addDefinition("WMPRAC", {{"trials", trialLine(2)}});
    ASSERT_TRUE(launch("WMPRAC", "wmform"));
    click(form()->RNGB);
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_TRUE(dialogs.log()[0].text.contains("beep.wav"));
    EXPECT_FALSE(form()->BeepTimer->isActive());

    QFile beep(home.file("beep.wav"));
    ASSERT_TRUE(beep.open(QIODevice::WriteOnly));
    beep.write("RIFF-beep-bytes");
    beep.close();
    click(form()->RNGB);
    // 100 beeps play in 100500 ms of run time. The press below restarts the count, so 151 more
    // follow, for 251 in all.
    runFor(100500); // 100 beeps
    EXPECT_EQ(media.played.size(), 100u);
    click(form()->RNGB); // counts from 0 again: 151 more
    runFor(200000);
    EXPECT_EQ(media.played.size(), 251u);
    // Each beep plays the file's bytes in background mode. Afterwards the button reads "End", and
    // no run is recorded.
    EXPECT_EQ(media.played.back().bytes, QByteArray("RIFF-beep-bytes"));
    EXPECT_EQ(media.played.back().mode, kit::PlayMode::Background);
    EXPECT_EQ(form()->RNGB->text(), "End");
    EXPECT_FALSE(form()->BeepTimer->isActive());
    EXPECT_EQ(runCount(), 0); // nothing recorded
}

// The first trial is finished with an empty recall. The second is left in Processing after one
// answer and then the form is closed.
TEST_F(WmFormTest, ClosingMidTrialKeepsOnlyTheFinishedTrials) {
    addDefinition("WMLTR", {{"trials", trialLine(1, "L") + "\n" + trialLine(2, "L")}, {"PrimeD", "100"}});
    ASSERT_TRUE(launch("WMLTR", "wmform"));
    click(form()->StartB);
    pressAnswer(Qt::LeftButton, 300);
    click(form()->DoneB); // an empty recall is a recall too
    pressAnswer(Qt::LeftButton, 300);
    ASSERT_EQ(form()->engine()->phase(), wm::Phase::Processing);
    form()->close();
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 1); // the trial in progress is not written
    // The recall block of the finished trial holds "A" with its first slot 0, because nothing was
    // recalled.
    EXPECT_EQ(lines[0].split(',').mid(37, 2), (QStringList{"A", "0"}));
    // edate stays unset because not every trial finished.
    EXPECT_TRUE(runField("edate").isNull());
}
