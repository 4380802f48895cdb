// Sentence agree/disagree task: its rules as tables, the engine's timed trace,
// and the form run end to end from the hub's launch in virtual time, over the
// definition's sentences and over the participant's own; then the run exported,
// decoded and found in the analysis's table for this task.
#include "analysis/analysiscore.h"
#include "app/rng.h"
#include "curriculum/cdatcipher.h"
#include "curriculum/cdatexport.h"
#include "curriculum/lessons.h"
#include "curriculum/studyexport.h"
#include "curriculum/thanks.h"
#include "data/dbform.h"
#include "data/demostudy.h"
#include "support/taskfixture.h"
#include "support/tracerecorder.h"
#include "tasks/interpretation/inttrain.h"
#include "tasks/interpretation/inttrainengine.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace vesk;
using inttrain::QuestionBox;

namespace {

// Stands in for the task's presenter. Each call is logged as an event named after the widget or
// role it drives, with the shown text as detail, so a whole trial can be compared as a list of
// "what=detail" strings. Question calls are logged as "Edit3" or "question" depending on the box
// they target, so clearing Edit3 stays apart from showing a question.
struct Rec : test::TraceRecorder<inttrain::Presenter> {
    void showCross(bool on) override { log("cross", on ? "on" : "off"); }
    void showFirst(const QString &text) override { log("first", text); }
    void showSecond(const QString &text) override { log("second", text); }
    void showQuestion(QuestionBox box, const QString &text) override {
        log(box == QuestionBox::Edit3 ? "Edit3" : "question", text);
    }
    void showHint(const QString &text) override { log("hint", text); }
    void lastLine(const QString &line) override { log("Edit4", line); }
    void feedback(const QString &caption, const QString &text) override { log("box", caption + "|" + text); }
    void results(const QString &accuracy, const QString &meanRt) override {
        log("results", accuracy + "|" + meanRt);
    }
    // Starts at event index from, so a test can note events.size() before a key press and get back
    // only what that press caused. A from of 0 gives the whole trace.
    QStringList texts(int from = 0) const {
        QStringList out;
        for (size_t i = static_cast<size_t>(from); i < events.size(); ++i)
            out << events[i].what + "=" + events[i].detail;
        return out;
    }
};

// FixD 300 is only a default, because QHash::insert overwrites an existing key when columns name
// FixD. The 300 shows up as the "wait=300" after the cross in the timed trace. The definition is
// always named INTATrain here and is checked against the trial-list spec.
kit::Checked checked(const QString &trials, const QMap<QString, QString> &columns) {
    QHash<QString, QString> c{{"trials", trials}, {"FixD", "300"}};
    for (auto it = columns.begin(); it != columns.end(); ++it)
        c.insert(it.key(), it.value());
    return kit::check(kit::TaskDefinition("INTATrain", c), inttrain::spec());
}

// Only the key and the keypad flag vary in these tests; the third field is always false.
kit::KeyPress keyOf(int key, bool keypad = false) {
    return {key, keypad, false};
}

// Two trials: st, sb, question, expected answer, type, first-text time, feedback.
const QString kTwo =
    "The lift stops between two floors,and starts again a moment later,Did the lift start again,1,"
    "benign,800,Yes it did\n"
    "Your friend looks at her watch twice,because her bus leaves at six,Was she bored,2,benign,"
    "600,No she had a bus";

} // namespace

// The arrow keys and keypad 1 and 3 answer with codes 1 and 3, and F1 and F2 answer with 16 and
// 17. The same digits on the main row fall to Other, so the keypad flag alone decides whether a 1
// or 3 counts.
TEST(InttrainRules, KeysAnswerCodesAndTheKeypadFlag) {
    using inttrain::KeyKind;
    struct Case {
        int key;
        bool keypad;
        KeyKind kind;
        int code;
    } cases[] = {{Qt::Key_Left, false, KeyKind::Answer, 1}, {Qt::Key_Right, false, KeyKind::Answer, 3},
                 {Qt::Key_1, true, KeyKind::Answer, 1},     {Qt::Key_3, true, KeyKind::Answer, 3},
                 {Qt::Key_1, false, KeyKind::Other, 0}, // the main row's 1 is no answer
                 {Qt::Key_3, false, KeyKind::Other, 0},     {Qt::Key_F1, false, KeyKind::Answer, 16},
                 {Qt::Key_F2, false, KeyKind::Answer, 17},  {Qt::Key_Space, false, KeyKind::Space, 0},
                 {Qt::Key_A, false, KeyKind::Other, 0}};
    for (const Case &c : cases) {
        const auto got = inttrain::classify(keyOf(c.key, c.keypad));
        EXPECT_EQ(got.kind, c.kind) << c.key << " keypad " << c.keypad;
        EXPECT_EQ(got.code, c.code) << c.key << " keypad " << c.keypad;
    }
}

// A box comes only for expected answer 1 or 2 with answer code 1 or 3. Expected 1 matches code 1,
// and expected 2 matches code 3. The two mismatch captions differ by a "!", and whatisit 2 swaps
// the fixed text for the trial's own text.
TEST(InttrainRules, FeedbackBoxesByExpectedAnswerAndFeedbackKind) {
    struct Case {
        int sstop, answer, whatisit;
        bool box;
        QString caption, text;
        bool match;
    } cases[] = {
        {1, 1, 1, true, "Great!", "You are correct ", true},
        {1, 3, 1, true, "Try again!", "You are incorrect ", false},
        {2, 1, 1, true, "Try again", "You are incorrect ", false},
        {2, 3, 1, true, "Great!", "You are correct ", true},
        {2, 3, 2, true, "Great!", "own text", true}, // whatisit 2: the trial's feedback text
        {1, 3, 2, true, "Try again!", "own text", false},
        {1, 16, 1, false, "", "", false}, // F1 and F2 are logged without a box
        {2, 17, 2, false, "", "", false},
        {3, 1, 1, false, "", "", false}, // other expected answers: no box, never a match
        {0, 3, 1, false, "", "", false},
    };
    for (const Case &c : cases) {
        const auto f = inttrain::feedbackFor(c.sstop, c.answer, c.whatisit, "own text");
        ASSERT_EQ(f.has_value(), c.box) << c.sstop << "/" << c.answer;
        // Cases without a box carry empty strings that are never compared.
        if (!f) continue;
        EXPECT_EQ(f->caption, c.caption) << c.sstop << "/" << c.answer;
        EXPECT_EQ(f->text, c.text) << c.sstop << "/" << c.answer;
        EXPECT_EQ(f->match, c.match) << c.sstop << "/" << c.answer;
    }
}

// Rounding to significant digits comes before the two decimals. For example, 1234.567 at 5 digits
// becomes 1234.6 and prints "1234.60", where plain rounding would give 1234.57. Likewise, 2350/3
// at 5 digits prints "783.33".
TEST(InttrainRules, HubResultTextsRoundToSignificantDigitsFirst) {
    struct Case {
        double value;
        int precision;
        QString text;
    } cases[] = {{100.0, 4, "100.00"},      {100.0 / 3, 4, "33.33"},  {200.0 / 3, 4, "66.67"}, {0, 4, "0.00"},
                 {2350.0 / 3, 5, "783.33"}, {1234.567, 5, "1234.60"}, {99.996, 4, "100.00"}};
    for (const Case &c : cases)
        EXPECT_EQ(inttrain::fixedText(c.value, c.precision, 2), c.text) << c.value;
    // 123456.7 has six integer digits, more than the 5 significant digits allowed, so the text
    // comes out in exponent form.
    EXPECT_TRUE(inttrain::fixedText(123456.7, 5, 2).contains('E')); // too many integer digits
}

// In the first two cases, x and y move by a quarter of the width change: 1920 is 640 wider than
// 1280, and each position is 160 further. On the wide, short 3000x500 form the boxes are pulled up
// to stay on it. On the 640-wide form, display and question get x 0.
TEST(InttrainRules, LayoutFollowsTheWidthButStaysOnTheForm) {
    const inttrain::Sizes sizes{{600, 300}, {100, 32}, {40, 40}, {900, 120}, {900, 60}};
    struct Case {
        QSize form;
        QPoint display, question, cross;
    } cases[] = {
        {{1920, 1080}, {380, 280}, {380, 380}, {440, 280}}, // as laid out from the width
        {{1280, 1024}, {220, 120}, {220, 220}, {280, 120}},
        {{3000, 500}, {650, 380}, {650, 440}, {710, 460}}, // very wide: pulled up onto the form
        {{640, 480}, {0, 0}, {0, 60}, {120, 0}},           // narrow: nothing left of the edge
    };
    for (const Case &c : cases) {
        const inttrain::Layout l = inttrain::layoutFor(c.form, sizes);
        EXPECT_EQ(l.display, c.display) << c.form.width() << "x" << c.form.height();
        EXPECT_EQ(l.question, c.question) << c.form.width() << "x" << c.form.height();
        EXPECT_EQ(l.cross, c.cross) << c.form.width() << "x" << c.form.height();
        const QRect form(QPoint(0, 0), c.form);
        // The memo may be wider than the form, and then only its size is checked, since
        // containment cannot hold.
        EXPECT_TRUE(form.contains(QRect(l.memo, sizes.memo)) || sizes.memo.width() > c.form.width());
        EXPECT_TRUE(form.contains(QRect(l.start, sizes.start)));
    }
}

TEST(InttrainEngine, TimedRunWithMarkersOnTheFirstTrialOnly) {
    ScopedVirtualClock clock;
    Rec rec;
    // These four strings are carried into each logged line: the first three as fields 2 to 4 and
    // the last as field 6.
    inttrain::Engine engine(rec, {"12", "ABC", "3", "15.56"});
    // DoubleS 1 shows the opening before the ending. Stypes 0 opens the answer without a question,
    // and whatisit 1 gives the fixed correct and incorrect texts.
    const kit::Checked c = checked(kTwo, {{"DoubleS", "1"}, {"stypes", "0"}, {"whatisit", "1"}});
    ASSERT_TRUE(c.ok()) << c.message.toStdString();
    engine.start(c);
    // The first trial runs a 500 ms lead-in, then the cross for FixD 300, then the opening for the
    // trial's own 800 ms, then the ending and 1000 ms before answers open. The markers therefore
    // fall at 500 and at 500+300+800 = 1600 ms.
    const QStringList firstTrial = {"wait=500",
                                    "Edit3=",
                                    "cross=on",
                                    "marker=1",
                                    "wait=300",
                                    "cross=off",
                                    "first=The lift stops between two floors",
                                    "marker=2",
                                    "wait=800",
                                    "first=",
                                    "second=and starts again a moment later",
                                    "marker=3",
                                    "wait=1000"};
    EXPECT_EQ(rec.texts(), firstTrial);
    EXPECT_TRUE(engine.answerOpen()); // stypes 0: open 1000 ms after the second text, no question
    const auto markers = rec.only("marker");
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_DOUBLE_EQ(markers[0].atMs, 500.0);
    EXPECT_DOUBLE_EQ(markers[2].atMs, 1600.0);

    EXPECT_FALSE(engine.key(keyOf(Qt::Key_1, true))) << "a press queued during the presentation";
    // The 432 ms advanced here reappears as field 14, the first trial's RT.
    clock->advanceMs(432);
    EXPECT_TRUE(engine.key(keyOf(Qt::Key_1, true)));
    // The index is taken after the first answer, so the results check reads only what followed it.
    const size_t afterFirst = rec.events.size();
    // Answering the first trial runs the second trial's presentation at once in virtual time. So
    // 250 ms later, F1 answers it with RT 250 and code 16, and the run ends.
    clock->advanceMs(250);
    EXPECT_TRUE(engine.key(keyOf(Qt::Key_F1)));
    EXPECT_FALSE(engine.running());

    // Second trial: the same sequence without markers; F1 gets no box.
    EXPECT_EQ(rec.only("marker").size(), 3u);
    EXPECT_EQ(rec.only("box").size(), 1u);
    EXPECT_EQ(rec.only("box")[0].detail, "Great!|You are correct ");
    // Each finished trial adds one line of 15 comma-separated fields, in this order: trial number,
    // line number, the three ids, a date-time stamp, the 15.56 value, type, the three texts,
    // expected answer, answer code, first-text time and RT.
    ASSERT_EQ(rec.lines.size(), 2);
    const QStringList f1 = rec.lines[0].split(','), f2 = rec.lines[1].split(',');
    ASSERT_EQ(f1.size(), 15);
    ASSERT_EQ(f2.size(), 15);
    EXPECT_EQ(f1.mid(0, 5), (QStringList{"1", "1", "12", "ABC", "3"}));
    EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$").match(f1[5]).hasMatch())
        << f1[5].toStdString();
    EXPECT_EQ(f1.mid(6), (QStringList{"15.56", "benign", "The lift stops between two floors",
                                      "and starts again a moment later", "Did the lift start again", "1", "1",
                                      "800", "432"}));
    EXPECT_EQ(f2.mid(0, 2), (QStringList{"2", "2"}));
    EXPECT_EQ(f2.mid(12), (QStringList{"16", "600", "250"}));
    // One match in two trials gives 50.00, and the mean of RTs 432 and 250 is 341.00. Then Edit3
    // is cleared and a single finished event closes the trace.
    EXPECT_EQ(rec.texts(static_cast<int>(afterFirst)).last(3),
              (QStringList{"results=50.00|341.00", "Edit3=", "finished="}));
    EXPECT_EQ(rec.finishedCount, 1);
}

TEST(InttrainEngine, SpaceBarStepsAndHintsWithTheFirstTextLeftOn) {
    ScopedVirtualClock clock;
    Rec rec;
    inttrain::Engine engine(rec, {"12", "ABC", "3", "15.56"});
    // Leaveon 1, the question on the space bar, DoubleS 0: the ending comes first.
    engine.start(checked(kTwo, {{"DoubleS", "0"}, {"stypes", "1"}, {"Leaveon", "1"}, {"whatisit", "2"}}));
    // The six leading events are the same lead-in and cross as before. After them the ending is
    // shown first and the hint box cleared, and nothing opens for answers until the space bar.
    EXPECT_EQ(rec.texts().mid(6),
              (QStringList{"first=and starts again a moment later", "marker=2", "hint="}));
    EXPECT_FALSE(engine.answerOpen());

    // Advances virtual time, sends one key and returns only the events that key caused.
    const auto step = [&](int key, bool keypad, double afterMs) {
        const size_t from = rec.events.size();
        clock->advanceMs(afterMs);
        engine.key(keyOf(key, keypad));
        return rec.texts(static_cast<int>(from));
    };
    // Before the space bar, an answer key and any other key draw different hints, and neither
    // moves the trial on.
    EXPECT_EQ(step(Qt::Key_3, true, 100), QStringList{"hint=" + inttrain::kHintSpaceNotAnswer});
    EXPECT_EQ(step(Qt::Key_A, false, 10), QStringList{"hint=" + inttrain::kHintSpace});
    // Space clears the first text and the hint and shows the opening as the second text. The
    // question appears with "?" added to the trial's question text.
    EXPECT_EQ(step(Qt::Key_Space, false, 10),
              (QStringList{"first=", "hint=", "second=The lift stops between two floors", "marker=3",
                           "question=Did the lift start again?"}));
    // Once the question is up, space and main-row 3 only draw hints while the RT clock keeps
    // running. The Right press comes 30 ms after the question, and that 30 enters the mean below.
    EXPECT_EQ(step(Qt::Key_Space, false, 10), QStringList{"hint=" + inttrain::kHintAnswerNotSpace});
    EXPECT_EQ(step(Qt::Key_3, false, 10), QStringList{"hint=" + inttrain::kHintAnswer}); // main-row 3
    const QStringList answer = step(Qt::Key_Right, false, 10);
    // Right is code 3 against expected 1, which gives "Try again!". The box carries the trial's
    // own feedback text because whatisit is 2.
    EXPECT_TRUE(answer.contains("box=Try again!|Yes it did")) << answer.join("\n").toStdString();

    // The next trial's space bar shows that trial's own second text, never the last one.
    const QStringList next = step(Qt::Key_Space, false, 50);
    // This second trial has no marker 3. Its second text is this trial's opening, since DoubleS 0
    // puts the ending first.
    EXPECT_EQ(next, (QStringList{"first=", "hint=", "second=Your friend looks at her watch twice",
                                 "question=Was she bored?"}));
    // Left is code 1 against expected 2, which gives the caption without "!".
    EXPECT_TRUE(step(Qt::Key_Left, false, 300).contains("box=Try again|No she had a bus"));
    EXPECT_EQ(rec.lines.size(), 2);
    EXPECT_EQ(rec.lines[1].split(',').mid(12), (QStringList{"1", "600", "300"}));
    // No match gives 0.00, and the mean of 30 and 300 ms is 165.00.
    EXPECT_EQ(rec.only("results")[0].detail, "0.00|165.00");
}

// Drives the real form through the hub's launch, with dialogs, clicks and keys going through the
// fixture.
class InttrainFormTest : public test::TaskTest {
  protected:
    TInttrain *form() { return TaskTest::form<TInttrain>("Inttrain"); }

    // Opens a separate dataset on regs, so rows can be appended without moving the form's shared
    // registration table.
    std::unique_ptr<db::Dataset> regsOnStudy() {
        auto regs = std::make_unique<db::Dataset>();
        regs->setDatabase(DBform->ABSDatabase1);
        regs->setTableName("regs");
        EXPECT_TRUE(regs->open());
        return regs;
    }
    // Each registration gets username sida followed by the sid number, and t1 set to 1. The
    // imphave value marks whether imp holds sentences.
    void addRegistration(double sid, const QString &sida, int programme, const QString &imp, int imphave) {
        auto regs = regsOnStudy();
        ASSERT_TRUE(regs->append());
        regs->fieldByName("sid").setFloat(sid);
        regs->fieldByName("sida").setString(sida);
        regs->fieldByName("username").setString(sida + QString::number(sid));
        regs->fieldByName("progt").setInteger(programme);
        regs->fieldByName("imp").setString(imp);
        regs->fieldByName("imphave").setInteger(imphave);
        regs->fieldByName("t1").setInteger(1);
        ASSERT_TRUE(regs->post());
    }
    // Returns an empty QVariant when no row has this sid and sida, so a missing registration reads
    // as 0 or "" in the checks.
    QVariant registration(double sid, const QString &sida, const QString &column) {
        auto regs = openTable("regs");
        if (!regs->locate(QStringList{"sid", "sida"}, QVariantList{sid, sida})) return {};
        return regs->fieldByName(column).value();
    }
    // Lists dialog titles in the order they were shown; feedback boxes appear here as their
    // captions.
    QStringList boxCaptions() const {
        QStringList out;
        for (const auto &r : dialogs.log())
            out << r.title;
        return out;
    }

    // Three trials of the definition, answered agree, agree and F2.
    void playDefinitionRun() {
        // The third trial expects 2 and shows its opening for 500 ms. Stypes 1 makes each trial
        // wait for the space bar before the question, and whatisit 2 makes the box text the
        // trial's own feedback.
        addDefinition("INTATrain",
                      {{"trials", kTwo + "\r\nThe phone rings late at night,with a friend calling "
                                         "from abroad,Was it bad news,2,benign,500,No it was a "
                                         "friend\r\n"},
                       {"randomize", "0"},
                       {"stypes", "1"},
                       {"Leaveon", "0"},
                       {"DoubleS", "1"},
                       {"whatisit", "2"},
                       {"FixD", "500"},
                       {"EEG", "0"},
                       {"inst", "Read each sentence and answer."}});
        ASSERT_TRUE(launch("INTATrain", "Inttrain"));
        ASSERT_EQ(visibleForm(), form());
        click(form()->StartB);
        // Each tuple holds the answer key, whether it is on the keypad, the delay before space and
        // the delay before the answer. The answer delays of 700, 450 and 1200 are the RTs checked
        // later.
        for (const auto &[key, keypad, spaceMs, answerMs] :
             std::vector<std::tuple<int, bool, double, double>>{
                 {Qt::Key_1, true, 150, 700}, {Qt::Key_1, true, 90, 450}, {Qt::Key_F2, false, 60, 1200}}) {
            // The space bar swaps Edit2 for Edit3; the checks run just before and just after each
            // press.
            EXPECT_TRUE(form()->Edit2->isVisible());
            key_(Qt::Key_Space, spaceMs);
            EXPECT_FALSE(form()->Edit2->isVisible());
            EXPECT_TRUE(form()->Edit3->isVisible());
            this->key(key, answerMs, keypad ? Qt::KeypadModifier : Qt::NoModifier);
        }
    }
    void key_(int k, double afterMs) { key(k, afterMs); }
};

TEST_F(InttrainFormTest, DefinitionRunFromTheHubsLaunchToTheThanksForm) {
    // This definition only serves to check the form's first look; the run below is of INTATrain.
    addDefinition("INTBTrain", {{"trials", kTwo}, {"FixD", "500"}, {"inst", "x"}});
    ASSERT_TRUE(launch("INTBTrain", "Inttrain"));
    EXPECT_TRUE(form()->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The own-sentence panel stays hidden when the definition is not idiographic.
    EXPECT_FALSE(form()->impPanel->isVisible());
    EXPECT_TRUE(form()->StartB->isVisible());
    const QRect inside(QPoint(0, 0), form()->size());
    // Each widget must sit inside the form unless it is wider than the form.
    for (QWidget *w :
         std::initializer_list<QWidget *>{form()->Memo1, form()->StartB, form()->Edit1, form()->question})
        EXPECT_TRUE(inside.contains(w->geometry()) || w->width() > form()->width())
            << w->objectName().toStdString();

    playDefinitionRun();
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    // After the run, the frameless flag set at launch is gone.
    EXPECT_FALSE(form()->windowFlags().testFlag(Qt::FramelessWindowHint)) << "the window is restored";
    // Trial 1 expects 1 and gets code 1, a match. Trial 2 expects 2 and gets code 1, so its
    // caption is "Try again" without "!". F2 on trial 3 draws no box.
    EXPECT_EQ(boxCaptions(), (QStringList{"Great!", "Try again"})); // F2 gets no box
    EXPECT_EQ(dialogs.texts(), (QStringList{"Yes it did", "No she had a bus"}));

    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(hubMemo(), lines);
    EXPECT_EQ(form()->Edit4->text(), lines.last());
    // F2 logs as code 17, and the RTs equal the answer delays of playDefinitionRun.
    struct Expect {
        QString number, code, rt;
    } expected[] = {{"1", "1", "700"}, {"2", "1", "450"}, {"3", "17", "1200"}};
    for (int i = 0; i < 3; ++i) {
        const QStringList f = lines[i].split(',');
        ASSERT_EQ(f.size(), 15) << lines[i].toStdString();
        EXPECT_EQ(f[0], expected[i].number);
        EXPECT_EQ(f[1], expected[i].number); // stored order
        EXPECT_EQ(f.mid(2, 3), (QStringList{"12345678", "ABC", "1"}));
        EXPECT_EQ(f[6], "15.56");
        EXPECT_EQ(f[12], expected[i].code);
        EXPECT_EQ(f[14], expected[i].rt);
    }
    EXPECT_EQ(lines[2].split(',').mid(7, 5),
              (QStringList{"benign", "The phone rings late at night", "with a friend calling from abroad",
                           "Was it bad news", "2"}));
    // Accuracy of 1 in 3 prints 33.33. The mean of 700, 450 and 1200 is 2350/3, which prints at
    // five significant digits as 783.33.
    EXPECT_EQ(lessons->AccuracyL->text(), "33.33"); // one match in three
    EXPECT_EQ(lessons->MeanRTL->text(), "783.33");
    // The run's row gets its end date once all trials are done.
    EXPECT_FALSE(runField("edate").isNull());
}

TEST_F(InttrainFormTest, ASecondRunStartsAgainAtItsFirstTrial) {
    playDefinitionRun();
    ASSERT_EQ(trialLines().size(), 3);
    click(Thanks->ContinueB); // back to the hub
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(lessons));
    ASSERT_TRUE(launch("INTATrain", "Inttrain"));
    click(form()->StartB);
    key_(Qt::Key_Space, 100);
    keypad(Qt::Key_3, 300);
    // The second run gets a row of its own, and its lines are numbered from 1 again.
    EXPECT_EQ(runCount(), 2);
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].split(',').mid(0, 2), (QStringList{"1", "1"}));
    EXPECT_EQ(form()->engine()->pi(), 1);
}

// A run left after its first trial (the window closed, as when the machine stops)
// is offered again at the next launch of the same definition and goes on in its
// own row at its second trial.
TEST_F(InttrainFormTest, ARunLeftMidWayGoesOnAtItsNextTrial) {
    // Four trials, not shuffled, so trial numbers and line numbers follow the list.
    addDefinition("INTATrain", {{"trials", kTwo + "\r\n" + kTwo}, {"randomize", "0"}, {"FixD", "500"}});
    ASSERT_TRUE(launch("INTATrain", "Inttrain"));
    click(form()->StartB);
    key_(Qt::Key_Space, 100);
    keypad(Qt::Key_1, 300);
    ASSERT_EQ(trialLines().size(), 1);
    // Closing the form mid-run leaves one row holding one trial.
    form()->close();
    ASSERT_EQ(runCount(), 1);
    click(Thanks->ContinueB); // back to the hub

    dialogs.clear();
    // This pushed yes answers the resume question that is asked after Start.
    dialogs.push(ui::Answer::yes());
    ASSERT_TRUE(launch("INTATrain", "Inttrain"));
    click(form()->StartB);
    ASSERT_EQ(dialogs.texts().join('|'),
              "This task was interrupted after 1 trials. Continue where it stopped?");
    EXPECT_EQ(runCount(), 1) << "the run goes on in its own row";
    // Three more trials complete the four.
    for (int t = 0; t < 3; ++t) {
        key_(Qt::Key_Space, 100);
        keypad(Qt::Key_1, 300);
    }
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 5) << lines.join('|').toStdString();
    // The second line marks where the run went on. The trial numbers in the other lines run from 1
    // to 4 with no gap and no repeat.
    EXPECT_TRUE(lines[1].startsWith("resumed,")) << lines[1].toStdString();
    QStringList numbers;
    for (const QString &l : {lines[0], lines[2], lines[3], lines[4]})
        numbers << l.split(',').value(0);
    EXPECT_EQ(numbers, (QStringList{"1", "2", "3", "4"}));
    EXPECT_FALSE(runField("edate").isNull());
}

TEST_F(InttrainFormTest, ShuffledRunPlaysEveryLineOnce) {
    QStringList trials;
    // Line i holds "number i" and its stored line number is i+1, so field 8 tells which line was
    // played.
    for (int i = 0; i < 8; ++i)
        trials << QString("Opening sentence number %1,ending %1,Question %1,1,t,100").arg(i);
    addDefinition("INTAPlac", {{"trials", trials.join("\n")}, {"randomize", "1"}, {"FixD", "100"}});
    ASSERT_TRUE(launch("INTAPlac", "Inttrain"));
    click(form()->StartB);
    // Each trial expects 1 and keypad 1 answers code 1, so every trial matches and accuracy is
    // 100.00.
    for (int i = 0; i < 8; ++i)
        keypad(Qt::Key_1, 400); // stypes 0: the answers open by themselves
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 8);
    QList<int> listLines;
    for (const QString &l : lines) {
        const QStringList f = l.split(',');
        listLines << f[1].toInt();
        EXPECT_EQ(f[8],
                  "Opening sentence number " + QString::number(f[1].toInt() - 1)); // line and text agree
    }
    // The sorted line numbers equal 1 to 8 only if each line ran exactly once.
    std::sort(listLines.begin(), listLines.end());
    EXPECT_EQ(listLines, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(lessons->AccuracyL->text(), "100.00");
}

TEST_F(InttrainFormTest, BadListsStartNothing) {
    QStringList tooMany;
    for (int i = 0; i < inttrain::kMaxLines + 1; ++i)
        tooMany << "a,b,c,1,t,100";
    struct Case {
        QString name;
        QMap<QString, QString> columns;
        QString fragment;
    } cases[] = {
        {"BADSOA", {{"trials", "a,b,c,1,t,100\na,b,c,1,t"}}, "line 2, field 6"}, // no ssoa
        {"BADSOB", {{"trials", "a,b,c,1,t,"}}, "line 1, field 6"},               // empty ssoa
        {"BADSTOP", {{"trials", "a,b,c,yes,t,100"}}, "line 1, field 4"},         // expected answer
        {"BADFIX", {{"trials", "a,b,c,1,t,100"}, {"FixD", "soon"}}, "\"FixD\""}, // fixation time
        {"BADLONG", {{"trials", tooMany.join("\n")}}, "602 lines"},              // over the limit
        {"BADEMPTY", {{"trials", ""}}, "trial list is empty"},                   // nothing to run
        {"BADIDIO", {{"trials", "a,b,c,1,t,100"}, {"idiographic", "1"}}, "registration was not found"},
    };
    // Each case gets FixD 200 unless it tests FixD itself, so only the intended bad column or line
    // is under test.
    for (const Case &c : cases) {
        QMap<QString, QString> columns = c.columns;
        if (!columns.contains("FixD")) columns.insert("FixD", "200");
        addDefinition(c.name, columns);
        ASSERT_TRUE(launch(c.name, "Inttrain")) << c.name.toStdString();
        dialogs.clear();
        // Start shows exactly one message naming where the problem is. No run row is created, and
        // the trial widgets stay hidden.
        click(form()->StartB);
        ASSERT_EQ(dialogs.log().size(), 1u) << c.name.toStdString();
        EXPECT_TRUE(dialogs.log()[0].text.contains(c.fragment)) << dialogs.log()[0].text.toStdString();
        EXPECT_EQ(runCount(), 0) << c.name.toStdString();
        EXPECT_TRUE(form()->StartB->isVisible());
        EXPECT_FALSE(form()->Edit1->isVisible());
    }
}

TEST_F(InttrainFormTest, OwnSentencesEnteredSavedToTheirOwnRowAndRun) {
    // Another participant with stored sentences, used to show that their sentences neither load
    // for ABC nor get overwritten.
    addRegistration(87654321, "XYZ", 5001, "Someone else wrote this line,b,c,1,t,100", 1);
    addRegistration(12345678, "ABC", 5001, "", 0);
    signIn({.programme = 5001});
    // There is no trials column, so the trial list comes from the participant's own sentences.
    addDefinition("IDIOINT", {{"idiographic", "1"}, {"stypes", "1"}, {"DoubleS", "1"}, {"FixD", "400"}});

    // The hub's "Click when Ready": no sentences stored yet, so the panel comes first.
    lessons->show();
    lessons->ReadyBClick();
    ASSERT_EQ(visibleForm(), form());
    EXPECT_TRUE(form()->impPanel->isVisible());
    EXPECT_EQ(form()->impMemo->toPlainText(), "Enter sentences here");

    click(form()->StartB); // nothing stored yet
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_TRUE(dialogs.log()[0].text.contains("empty")) << dialogs.log()[0].text.toStdString();

    // Sentences the task could not run are refused and nothing is stored.
    form()->impMemo->setPlainText("My first day at the new job,went well,Did it go well,1,own\n");
    dialogs.clear();
    // The line has five fields, so the check stops at field 6 and imphave stays 0.
    click(form()->wordsbtnGItems1);
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_TRUE(dialogs.log()[0].text.contains("line 1, field 6")) << dialogs.log()[0].text.toStdString();
    EXPECT_EQ(registration(12345678, "ABC", "imphave").toInt(), 0);
    EXPECT_TRUE(form()->impPanel->isVisible());

    // Loaded from a file through the dialog, then saved while the shared
    // registration dataset stands on another participant's row.
    const QString file = home.file("mine.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "My first day at the new job,went better than I feared,Did it go well,1,own,300\r\n"
            "The exam results came in the post,and I had passed every subject,Did I fail,2,own,300\r\n\r\n");
    }
    // The pushed answer hands the file name to the open dialog.
    dialogs.push(ui::Answer::withText(file));
    click(form()->wordsbtnGItems0);
    ASSERT_EQ(dialogs.log().back().title, "Open imp sentence file");
    EXPECT_TRUE(form()->impMemo->toPlainText().startsWith("My first day"));
    // Moves the form's shared registration table to XYZ's row before saving.
    ASSERT_TRUE(DBform->ABSTable7->locate(QStringList{"sid", "sida"}, QVariantList{87654321.0, "XYZ"}));
    dialogs.clear();
    click(form()->wordsbtnGItems1);
    EXPECT_TRUE(dialogs.log().empty()) << dialogs.texts().join("|").toStdString();
    EXPECT_FALSE(form()->impPanel->isVisible());
    // The sentences are still saved to ABC's row, without the trailing blank line, and XYZ's row
    // is left as it was.
    EXPECT_EQ(registration(12345678, "ABC", "imphave").toInt(), 1);
    EXPECT_EQ(registration(12345678, "ABC", "imp").toString(),
              "My first day at the new job,went better than I feared,Did it go well,1,own,300\r\n"
              "The exam results came in the post,and I had passed every subject,Did I fail,2,own,300");
    EXPECT_EQ(registration(87654321, "XYZ", "imp").toString(), "Someone else wrote this line,b,c,1,t,100");
    EXPECT_EQ(registration(87654321, "XYZ", "imphave").toInt(), 1);

    // The run goes over the participant's own sentences.
    click(form()->StartB);
    // Left answers code 1. The first sentence expects 1 and the second expects 2, so there is one
    // match and 50.00 in either running order.
    for (int i = 0; i < 2; ++i) {
        key_(Qt::Key_Space, 100);
        key_(Qt::Key_Left, 500);
    }
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 2);
    QStringList opened;
    for (const QString &l : lines)
        opened << l.split(',')[8];
    // Sorted because the order of the two trials is not fixed here.
    opened.sort();
    EXPECT_EQ(opened, (QStringList{"My first day at the new job", "The exam results came in the post"}));
    EXPECT_EQ(boxCaptions().filter("Great!").size() + boxCaptions().filter("Try again").size(), 2);
    EXPECT_EQ(lessons->AccuracyL->text(), "50.00");
}

TEST_F(InttrainFormTest, ExportedRunIsFoundInTheAnalysisTableForThisTask) {
    playDefinitionRun();
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 3);

    // Exports the study for participant 12345678/ABC into home. The analysis core reads it back
    // through a decoder that decrypts with the export passphrase and fails when any error text
    // comes back.
    const cdat::WrittenExport written = cdat::exportStudy(hub::readStudyExport(DBform->study()), "12345678",
                                                          "ABC", QDateTime::currentDateTime(), home.path());
    ASSERT_TRUE(written.ok()) << written.error.toStdString();
    analysis::AnalysisCore core;
    core.setDecoder([](const QByteArray &bytes, QString &text, QString &error) {
        text = cdat::decryptToText(bytes, cdat::exportPassphrase(), &error);
        return error.isEmpty();
    });
    ASSERT_TRUE(core.parseFile(written.path)) << core.problems().join("\n").toStdString();
    // The Interp table's text, split on CRLF, must equal the run's three lines exactly.
    const QStringList interp =
        QString::fromUtf8(core.text(analysis::Kind::Interp).text).split("\r\n", Qt::SkipEmptyParts);
    EXPECT_EQ(interp, lines);
    EXPECT_EQ(core.text(analysis::Kind::Interp).lines, 3);
}

TEST_F(InttrainFormTest, DemoDefinitionsPassTheChecksAtStart) {
    const QString dir = home.file("demo");
    QString error;
    // Builds the demo study from the assets folder, then opens its main file with the database
    // password.
    ASSERT_TRUE(db::createDemoStudy(dir, QStringLiteral(VESK_SOURCE_DIR "/assets/demo"), &error))
        << error.toStdString();
    db::Database demo;
    demo.setFileName(QDir(dir).filePath(QLatin1String(db::kMainFile)));
    demo.setPassword(db::databasePassword());
    ASSERT_TRUE(demo.connect()) << demo.lastError().toStdString();
    db::Dataset exp;
    exp.setDatabase(&demo);
    exp.setTableName("EXP");
    ASSERT_TRUE(exp.open());
    // Every name the hub launches into this form by the Part's list, and the practice.
    for (const QString name : {"INTATrain", "INTBTrain", "INTAPlac", "INTBPlac", "IDIOINT", "INTPRAC"}) {
        ASSERT_TRUE(exp.locate("name", name)) << name.toStdString();
        QHash<QString, QString> columns;
        for (int i = 0; i < exp.fieldCount(); ++i)
            columns.insert(exp.fields(i).name(), exp.fields(i).asString());
        kit::TaskDefinition d(name, columns);
        // Idiographic definitions carry no trials, so a one-line own sentence is set as imp and
        // the spec checks that column instead.
        const bool own = d.text("idiographic") == "1";
        if (own) d.set("imp", "A sentence of the participant's own,ending,Question,1,own,300");
        const kit::Checked c = kit::check(d, inttrain::spec(own ? "imp" : "trials"));
        EXPECT_TRUE(c.ok()) << c.message.toStdString();
        EXPECT_FALSE(d.text("inst").isEmpty()) << name.toStdString();
        // Every opening text in the demo must be longer than 19 characters.
        for (const kit::CheckedLine &l : c.lines)
            EXPECT_GT(l.text(inttrain::St).size(), 19) << name.toStdString() << " line " << l.lineNumber();
    }
    db::Dataset regs;
    regs.setDatabase(&demo);
    regs.setTableName("regs");
    ASSERT_TRUE(regs.open());
    // The demo's demoint participant is on programme 5001 with no stored sentences, the case in
    // which the own-sentence panel shows first.
    ASSERT_TRUE(regs.locate("username", "demoint"));
    EXPECT_EQ(regs.fieldByName("progt").asInteger(), 5001);
    EXPECT_EQ(regs.fieldByName("imphave").asInteger(), 0);
}
