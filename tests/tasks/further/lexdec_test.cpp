// Lexical decision: the engine's timed trace, and the form run end to end from
// the hub's launch in virtual time.
#include "app/rng.h"
#include "curriculum/lessons.h"
#include "curriculum/thanks.h"
#include "support/taskfixture.h"
#include "support/tracerecorder.h"
#include "tasks/further/lexdecengine.h"
#include "tasks/further/lexdecform.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

// prime, four targets tagged with list numbers, prime duration 200 ms
QString trialLine(const QString &id, const QString &lists) {
    return QStringLiteral("%1,prime%1,x,x,x,x,T6%1,T7%1,T8%1,T9%1,200,%2").arg(id, lists);
}

struct Rec : test::TraceRecorder<lexdec::Presenter> {
    void showFixation(bool on) override { log("fixation", on ? "on" : "off"); }
    void showWord(const QString &text) override { log("word", text); }
    void enableResponse(bool on) override { log("button", on ? "on" : "off"); }
};

kit::Checked checked(const QString &trials, const QString &randomize = "0") {
    return kit::check(kit::TaskDefinition("LEXPRAC", {{"trials", trials}, {"randomize", randomize}}),
                      lexdec::spec());
}

} // namespace

TEST(LexdecTargets, FollowTheRunsListNumber) {
    const kit::Checked c = checked(trialLine("a", "1,2,3,4") + "\n" + trialLine("b", "1,1,2,2"));
    ASSERT_TRUE(c.ok()) << c.message.toStdString();
    struct Case {
        int line, list;
        QString target;
    } cases[] = {{0, 1, "T6a"},
                 {0, 3, "T8a"},
                 {0, 4, "T9a"},
                 {1, 1, "T7b"},     // several match: the last of them
                 {1, 3, "primeb"}}; // none matches: the prime again
    for (const Case &k : cases)
        EXPECT_EQ(lexdec::targetFor(c.lines[static_cast<size_t>(k.line)], k.list), k.target)
            << k.line << "/" << k.list;
}

TEST(LexdecEngine, RunsTheTimedTrialAndIgnoresEarlyPresses) {
    ScopedVirtualClock clock;
    pinSeed(7);
    Rec rec;
    lexdec::Engine engine(rec, {"12", "ABC", "3", "15.56"});
    engine.start(checked(trialLine("a", "1,2,3,4")));
    const int list = engine.listNumber();
    ASSERT_GE(list, 1);
    ASSERT_LE(list, 4);
    // fixation 500 ms, prime 200 ms, then the target with the button on
    const QStringList expected = {
        "button=off",  "fixation=on", "wait=500", "fixation=off",
        "word=primea", "wait=200",    "word=",    QString("word=T%1a").arg(5 + list),
        "button=on"};
    QStringList got;
    for (const auto &e : rec.events)
        got << e.what + "=" + e.detail;
    EXPECT_EQ(got, expected);
    EXPECT_DOUBLE_EQ(rec.events.back().atMs, 700.0);

    clock->advanceMs(19.9); // under the 20 ms floor: ignored
    EXPECT_FALSE(engine.press(kit::MouseButton::Left));
    clock->advanceMs(400.1); // 420 ms after the target
    EXPECT_TRUE(engine.press(kit::MouseButton::Right));
    ASSERT_EQ(rec.lines.size(), 1);
    const QStringList f = rec.lines[0].split(',');
    EXPECT_EQ(f.mid(0, 4), (QStringList{"1", "12", "ABC", "3"}));
    EXPECT_EQ(f[5], "15.56");
    EXPECT_EQ(f.mid(6, 15).join(','), trialLine("a", "1,2,3,4"));
    EXPECT_EQ(f.mid(21), (QStringList{"2", "420", QString::number(list)}));
    EXPECT_EQ(rec.finishedCount, 1); // a one-line list ends after one response
    unpinSeed();
}

class LexdecFormTest : public test::TaskTest {
  protected:
    TlexdecForm *form() { return TaskTest::form<TlexdecForm>("lexdecform"); }
    void addLexdec(int lines) {
        QStringList trials;
        for (int i = 0; i < lines; ++i)
            trials << trialLine(QString::number(i), "1,2,3,4");
        addDefinition("LEXDECA1",
                      {{"trials", trials.join("\r\n") + "\r\n"}, {"randomize", "1"}, {"inst", "Press"}});
    }
};

TEST_F(LexdecFormTest, RunsFromTheHubsLaunchToTheThanksForm) {
    addLexdec(3);
    ASSERT_TRUE(launch("LEXDECA1", "lexdecform"));
    ASSERT_EQ(visibleForm(), form());
    EXPECT_FALSE(lessons->isVisible());
    EXPECT_EQ(form()->instMemo->toPlainText(), "Press");
    click(form()->StartB);
    EXPECT_EQ(runCount(), 1);
    EXPECT_TRUE(form()->LEXBTN->isEnabled());

    // Space with the button focused does not click it; a press during the
    // presentation's waits arrives at an RT of about 0 and is ignored.
    form()->LEXBTN->setFocus();
    key(Qt::Key_Space, 50);
    press(form()->LEXBTN, Qt::LeftButton, 10); // 60 ms after the target
    EXPECT_EQ(form()->engine()->pi(), 1);
    press(form()->LEXBTN, Qt::LeftButton, 5); // 5 ms after the next target: ignored
    EXPECT_EQ(form()->engine()->pi(), 1);
    press(form()->LEXBTN, Qt::RightButton, 300);
    press(form()->LEXBTN, Qt::MiddleButton, 300);

    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(hubMemo(), lines);
    const QStringList rts = {lines[0].split(',')[22], lines[1].split(',')[22], lines[2].split(',')[22]};
    EXPECT_EQ(rts, (QStringList{"60", "305", "300"}));
    const QStringList codes = {lines[0].split(',')[21], lines[1].split(',')[21], lines[2].split(',')[21]};
    EXPECT_EQ(codes, (QStringList{"1", "2", "0"}));
    EXPECT_FALSE(runField("edate").isNull());
}

TEST_F(LexdecFormTest, ABadListStartsNothing) {
    addDefinition("LEXDECB1", {{"trials", trialLine("a", "1,2,3,4") + "\n" + trialLine("b", "1,x,3,4")}});
    ASSERT_TRUE(launch("LEXDECB1", "lexdecform"));
    click(form()->StartB);
    ASSERT_EQ(dialogs.log().size(), 1u) << dialogs.texts().join("|").toStdString();
    EXPECT_TRUE(dialogs.log()[0].text.contains("\"LEXDECB1\"")) << dialogs.log()[0].text.toStdString();
    EXPECT_TRUE(dialogs.log()[0].text.contains("line 2, field 13")) << dialogs.log()[0].text.toStdString();
    EXPECT_EQ(runCount(), 0);
    EXPECT_TRUE(form()->StartB->isVisible());
}

TEST_F(LexdecFormTest, ClosingMidRunKeepsThePlayedTrialsAndLeadsOn) {
    addLexdec(5);
    ASSERT_TRUE(launch("LEXDECA1", "lexdecform"));
    click(form()->StartB);
    press(form()->LEXBTN, Qt::LeftButton, 400);
    press(form()->LEXBTN, Qt::LeftButton, 400);
    form()->close();
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(Thanks)); // never no window at all
    EXPECT_EQ(trialLines().size(), 2);
    EXPECT_TRUE(runField("edate").isNull()); // the run did not end
    EXPECT_EQ(hubMemo().size(), 2);
}
