// Attentional blink: the stream codes, the display log of a stream in virtual
// time, the questions, and the form run end to end from the hub's launch.
#include "app/rng.h"
#include "curriculum/thanks.h"
#include "support/taskfixture.h"
#include "support/tracerecorder.h"
#include "tasks/further/blinkengine.h"
#include "tasks/further/blinkform.h"

#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace vesk;
using namespace vesk::blink;

namespace {

// The first nine codes are the stream positions and the next four are copied into the output line.
// The red word starts at character 26. Here position 2 holds code 1 and is shown as the red word.
// Position 4 holds code 2 and is shown as "water". Positions 7 to 9 hold code 0. Field 12 is 1, so
// both questions are asked.
const QString kSpiderLine = "3,1,3,2,3,3,0,0,0,5,2,1,0,spider";

// Every presenter call becomes one trace event, so a test can filter the log by event name with
// only(). Words carry their colour as a /red or /black suffix.
struct Rec : test::TraceRecorder<blink::Presenter> {
    void showWord(const QString &text, Colour colour) override {
        log("word", text + (colour == Colour::Red ? "/red" : "/black"));
    }
    void showFixation(bool on) override { log("fixation", on ? "on" : "off"); }
    void showReady(bool on) override { log("ready", on ? "on" : "off"); }
    void askThreat(bool on) override { log("threat", on ? "on" : "off"); }
    void askWater(bool on) override { log("water", on ? "on" : "off"); }
};

// Builds and checks a "Blink" definition with FixD 500 and PrimeD 100, the durations the onset
// arithmetic in the engine test relies on. The default randomize of "0" keeps streams in list
// order.
kit::Checked checked(const QString &trials, const QString &randomize = "0") {
    return kit::check(
        kit::TaskDefinition(
            "Blink", {{"trials", trials}, {"randomize", randomize}, {"FixD", "500"}, {"PrimeD", "100"}}),
        blink::spec());
}

// A non-empty message is recorded as a test failure, but the streams are still returned so the
// test can go on.
std::vector<Stream> streams(const kit::Checked &c) {
    Streams s = checkStreams(c);
    EXPECT_TRUE(s.message.isEmpty()) << s.message.toStdString();
    return s.streams;
}

// Removes the sixth field, which the tests never compare, so the rest of the line can be matched
// whole. The expected lists therefore go from "3" straight to "15.56".
QStringList withoutDate(const QString &line) {
    QStringList f = line.split(',');
    f.removeAt(5);
    return f;
}

} // namespace

TEST(BlinkStreams, CodesAreReadByCharacterPosition) {
    const auto s = parseStream(kSpiderLine);
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->codes, (std::array<int, kCodes>{3, 1, 3, 2, 3, 3, 0, 0, 0, 5, 2, 1, 0}));
    EXPECT_EQ(s->redWord, "spider");
    // Only the characters at even positions 0 to 24 are read as codes, so semicolons parse as well
    // as commas. The red word is everything from character 26 on, its comma and space included.
    EXPECT_EQ(parseStream("3;3;3;3;3;3;3;3;3;9;9;2;9 red, word")->redWord,
              "red, word"); // separators are not read
    // A line exactly 25 characters long has no red word and yields an empty one rather than a
    // failure.
    EXPECT_EQ(parseStream("3,3,3,3,3,3,3,3,3,5,2,1,0")->redWord, "");

    // badCode is the 1-based field that parseStream reports through its out-parameter. A code 4
    // fails in field 1 and a question code of 3 or 0 in field 12. A letter fails in field 10, a
    // line of twelve codes in field 13 (the first missing one), and an empty line in field 1.
    struct Case {
        QString line;
        int badCode;
    } cases[] = {{"4,1,3,2,3,3,0,0,0,5,2,1,0,x", 1},  // stream codes are 0 ... 3
                 {"3,1,3,2,3,3,0,0,0,5,2,3,0,x", 12}, // questions: 1 or 2
                 {"3,1,3,2,3,3,0,0,0,5,2,0,0,x", 12},
                 {"3,1,3,2,3,3,0,0,0,x,2,1,0,x", 10}, // no digit
                 {"3,1,3,2,3,3,0,0,0,5,2,1", 13},     // too short
                 {"", 1}};
    for (const Case &k : cases) {
        int bad = 0;
        EXPECT_FALSE(parseStream(k.line, &bad).has_value()) << k.line.toStdString();
        EXPECT_EQ(bad, k.badCode) << k.line.toStdString();
    }
}

TEST(BlinkEngine, ShowsTheStreamAtItsTimesAndBuildsTheLine) {
    ScopedVirtualClock clock;
    // Seed 11 fixes the random draws of this run. unpinSeed at the end releases it for later
    // tests.
    pinSeed(11);
    Rec rec;
    // The four strings reappear as the third to sixth fields of the output line, after the line
    // and stream numbers.
    Engine engine(rec, {"12", "ABC", "3", "15.56"});
    const kit::Checked c = checked(kSpiderLine);
    // After start no question is up yet. ready() returns with the whole stream logged and the
    // threat question on screen.
    engine.start(c, streams(c));
    EXPECT_FALSE(engine.answerThreat(0)); // no question yet
    ASSERT_TRUE(engine.ready());

    // The display log: every shown word with its colour and onset.
    std::vector<test::TraceEvent> words = rec.only("word");
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.back().detail, "/black"); // blanked at the end
    words.pop_back();
    // The three positions with code 0 show no word. The log therefore holds the leading
    // distractors, six stream words and kTrailing trailing words. With 4 leading words, for
    // example, it holds 10 + kTrailing.
    const int leading = static_cast<int>(words.size()) - 6 - kTrailing;
    ASSERT_GE(leading, kMinLeading);
    ASSERT_LE(leading, kMaxLeading);
    const auto fix = rec.only("fixation");
    ASSERT_EQ(fix.size(), 2u);
    // Fixation stays on for FixD, 500 ms, and the first word appears at the moment it goes off.
    EXPECT_DOUBLE_EQ(fix[1].atMs - fix[0].atMs, 500.0);
    double expectedOnset = fix[1].atMs;
    for (int i = 0; i < static_cast<int>(words.size()); ++i) {
        // Index `leading` maps to position 1. After position 6 the index runs on into the trailing
        // words, since positions 7 to 9 show nothing.
        const int pos = i - leading + 1; // stream position 1 ... 9 of the shown items
        QString expected;
        if (pos == 2)
            expected = "spider/red";
        else if (pos == 4)
            expected = "water/black";
        if (!expected.isEmpty()) {
            EXPECT_EQ(words[i].detail, expected) << i;
        } else {
            const QString word = words[i].detail.section('/', 0, 0);
            EXPECT_TRUE(distractors().contains(word)) << i << " " << word.toStdString();
            EXPECT_TRUE(words[i].detail.endsWith("/black")) << i;
        }
        EXPECT_DOUBLE_EQ(words[i].atMs, expectedOnset) << i;
        // Each word lasts PrimeD, 100 ms, so with fixation off at time F position 2 appears at F +
        // 100 × (leading + 1). After position 6, the three empty positions add 3 × kNothingNewMs
        // before the first trailing word.
        expectedOnset += 100;
        if (pos == 6) expectedOnset += 3 * kNothingNewMs; // codes 0 at positions 7 to 9
    }
    // The run stops on the threat question, and state() reports Threat until it is answered.
    EXPECT_EQ(rec.events.back().what + "=" + rec.events.back().detail, "threat=on");
    EXPECT_EQ(engine.state(), Engine::State::Threat);

    // Each answer method returns false unless its own question is on screen and still unanswered.
    EXPECT_FALSE(engine.answerWater(0)); // the water question comes second
    EXPECT_TRUE(engine.answerThreat(1));
    EXPECT_FALSE(engine.answerThreat(0)); // answered once only
    EXPECT_TRUE(engine.answerWater(0));
    ASSERT_EQ(rec.lines.size(), 1);
    // The line holds the line and stream numbers, the four engine strings and the leading count.
    // Then come the red word, the last four codes 5, 2, 1, 0, the threat answer 1 and the water
    // answer 0.
    EXPECT_EQ(withoutDate(rec.lines[0]),
              (QStringList{"1", "1", "12", "ABC", "3", "15.56", QString::number(leading), "spider", "5", "2",
                           "1", "0", "1", "0"}));
    EXPECT_EQ(rec.events.back().what + "=" + rec.events.back().detail, "ready=on");
    // Once the last stream is answered the run finishes exactly once, ending on the ready prompt.
    EXPECT_TRUE(engine.ready()); // after the last stream: the end
    EXPECT_EQ(rec.finishedCount, 1);
    unpinSeed();
}

// The first stream has no red word and field 12 set to 2, so only the water question comes. The
// second stream has the red word "chair".
TEST(BlinkEngine, WaterOnlyStreamsAndStreamsWithoutARedWord) {
    ScopedVirtualClock clock;
    Rec rec;
    Engine engine(rec, {"12", "ABC", "3", "15.56"});
    const kit::Checked c = checked("3,3,3,2,3,3,0,0,0,7,8,2,9\n3,1,3,3,3,3,3,3,3,7,8,2,9,chair");
    engine.start(c, streams(c));
    engine.ready();
    EXPECT_EQ(engine.state(), Engine::State::Water);
    EXPECT_EQ(rec.only("threat").size(), 0u);
    engine.answerWater(1);
    engine.ready();
    engine.answerWater(0);
    ASSERT_EQ(rec.lines.size(), 2);
    // No red word: the codes move one place to the left; -9 for the question not asked.
    EXPECT_EQ(withoutDate(rec.lines[0]).mid(7), (QStringList{"7", "8", "2", "9", "-9", "1"}));
    EXPECT_EQ(withoutDate(rec.lines[1]).mid(7), (QStringList{"chair", "7", "8", "2", "9", "-9", "0"}));
    // In list order the line number equals the stream number.
    EXPECT_EQ(rec.lines[1].split(',').mid(0, 2), (QStringList{"2", "2"}));
}

TEST(BlinkEngine, AListOfAnyLengthRunsInFull) {
    ScopedVirtualClock clock;
    Rec rec;
    Engine engine(rec, {"12", "ABC", "3", "15.56"});
    QStringList lines;
    for (int i = 0; i < 1500; ++i)
        lines << QString("3,3,3,3,3,3,3,3,3,0,0,2,0,w%1").arg(i);
    const kit::Checked c = checked(lines.join('\n'), "1");
    ASSERT_TRUE(c.ok()) << c.message.toStdString();
    engine.start(c, streams(c));
    // Field 12 of every stream is 2, so one water answer completes each stream. The loop relies on
    // ready() returning false once the run is over.
    while (engine.ready())
        engine.answerWater(0);
    ASSERT_EQ(rec.lines.size(), 1500);
    // Field 2 of each line is its stream number. 1500 distinct values in 1500 lines show the
    // random order dropped and repeated nothing.
    QSet<int> seen;
    for (const QString &line : rec.lines)
        seen.insert(line.split(',')[1].toInt());
    EXPECT_EQ(seen.size(), 1500);
    EXPECT_EQ(rec.finishedCount, 1);
}

class BlinkFormTest : public test::TaskTest {
  protected:
    TBlinkForm *form() { return TaskTest::form<TBlinkForm>("BlinkForm"); }
    // The wait observer is a static hook. Clearing it stops a lambda that captures a finished
    // test's locals from being called by later tests.
    void TearDown() override {
        kit::TaskForm::waitObserver() = nullptr;
        TaskTest::TearDown();
    }
};

TEST_F(BlinkFormTest, RunsFromTheHubsLaunchToTheDebrief) {
    // The trailing CRLF adds no stream: the run writes a single line.
    addDefinition("Blink", {{"trials", kSpiderLine + "\r\n"},
                            {"FixD", "500"},
                            {"PrimeD", "90"},
                            {"inst", "Watch"},
                            {"debrief", "The red words were chosen at random."}});
    ASSERT_TRUE(launch("Blink", "BlinkForm"));
    EXPECT_EQ(form()->instMemo->toPlainText(), "Watch");
    click(form()->StartB);
    EXPECT_EQ(runCount(), 1);
    ASSERT_TRUE(form()->ReadyB->isVisible());

    // What is on screen at the start of each wait: the red word is drawn in red.
    int redWaits = 0, redPixelsSeen = 0;
    // Called at the start of each wait. Only waits where the word label reads "spider" are
    // counted, and grabbed pixels strong in red and weak in green and blue count as red.
    kit::TaskForm::waitObserver() = [&](kit::TaskForm &f, int) {
        if (&f != form() || form()->wordL->text() != "spider") return;
        ++redWaits;
        const QImage img = form()->wordL->grab().toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 60 && c.blue() < 60) ++redPixelsSeen;
            }
    };
    click(form()->ReadyB);
    // Exactly one wait shows the red word, so it is on screen for a single item.
    EXPECT_EQ(redWaits, 1);
    EXPECT_GT(redPixelsSeen, 0);
    EXPECT_FALSE(form()->ReadyB->isVisible());
    ASSERT_TRUE(form()->threatGroup->isVisible());

    // Answering the threat question hides its group and unchecks the button, so the next stream
    // starts with no choice made.
    click(form()->furnitureRB);
    EXPECT_FALSE(form()->threatGroup->isVisible());
    EXPECT_FALSE(form()->furnitureRB->isChecked()); // cleared for the next stream
    ASSERT_TRUE(form()->waterGroup->isVisible());
    click(form()->threatRB); // not being asked: no second answer
    click(form()->yesRB);
    EXPECT_TRUE(form()->ReadyB->isVisible());
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 1);
    // Furniture is recorded as threat answer 1 and yes as water answer 0.
    EXPECT_EQ(withoutDate(lines[0]).mid(7), (QStringList{"spider", "5", "2", "1", "0", "1", "0"}));

    // The ready button after the last stream ends the run. The debrief shows on the thanks form,
    // and the hub memo receives the same lines.
    click(form()->ReadyB);
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    EXPECT_EQ(Thanks->Label1->text(), "The red words were chosen at random.");
    EXPECT_EQ(hubMemo(), lines);
    EXPECT_FALSE(runField("edate").isNull());
}

TEST_F(BlinkFormTest, ACodeOutsideItsValuesStartsNothing) {
    // The second stream's field 12 is 4. The whole list is checked before anything starts, so the
    // valid first stream never runs.
    addDefinition("BlinkC", {{"trials", kSpiderLine + "\n3,1,3,2,3,3,0,0,0,5,2,4,0,x"}, {"PrimeD", "90"}});
    ASSERT_TRUE(launch("BlinkC", "BlinkForm"));
    click(form()->StartB);
    ASSERT_EQ(dialogs.log().size(), 1u);
    const QString text = dialogs.log()[0].text;
    EXPECT_TRUE(text.contains("\"BlinkC\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("line 2, field 12")) << text.toStdString();
    EXPECT_EQ(runCount(), 0);
    EXPECT_TRUE(form()->StartB->isVisible());
}
