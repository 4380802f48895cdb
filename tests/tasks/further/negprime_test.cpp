// Negative priming: relation codes, the engine's timed trace with an error on a
// prime, and the form run from the hub's launch with typed keys.
#include "analysis/analysiscore.h"
#include "curriculum/cdatexport.h"
#include "curriculum/lessons.h"
#include "curriculum/studyexport.h"
#include "curriculum/thanks.h"
#include "data/dbform.h"
#include "support/taskfixture.h"
#include "support/tracerecorder.h"
#include "tasks/further/negprime.h"
#include "tasks/further/negprimeengine.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace vesk;

namespace {

// Logs error text under error and other text under text. trace() leaves out events named line and
// formats the rest as time:what=detail, so the whole timed sequence compares as one list.
struct Rec : test::TraceRecorder<negp::Presenter> {
    void showText(const QString &text, bool error) override { log(error ? "error" : "text", text); }
    void hubResults(const QString &meanRt, const QString &accuracy) override {
        log("hub", meanRt + "/" + accuracy);
    }
    QStringList trace() const {
        QStringList out;
        for (const auto &e : events)
            if (e.what != "line") out << QString("%1:%2=%3").arg(e.atMs).arg(e.what, e.detail);
        return out;
    }
};

// A press with only typed text and the auto-repeat flag set. The engine tests here steer answers
// only by that text, so upper case, empty text and repeats can be checked apart from key codes.
kit::KeyPress typed(const QString &text, bool autoRepeat = false) {
    return {0, false, autoRepeat, text};
}

// Two pairs: BAB then CBC (type 3), BAB then ACA (type 5).
const QString kTrials = "B,A,C,B,3,\nB,A,A,C,5,ignored";

// Fixed settings with the order kept, so every time in the engine trace can be traced from these
// values.
kit::Checked checked(const QString &trials) {
    return kit::check(kit::TaskDefinition("NEGP", {{"trials", trials},
                                                   {"FixD", "500"},
                                                   {"PrimeD", "150"},
                                                   {"break", "200"},
                                                   {"isi", "1000"},
                                                   {"randomize", "0"}}),
                      negp::spec());
}

} // namespace

// Prime and probe are each written distractor, target, distractor, so mid(1,1) takes the target
// and left(1) the distractor. An empty prime gives 8, the code every prime trial in the engine
// test carries.
TEST(NegprimeRelations, CodesComparePrimeAndProbe) {
    struct Case {
        QString prime, probe; // distractor, target, distractor
        int code;
    } cases[] = {{"BAB", "ACA", 5}, {"BAB", "CBC", 4}, {"BAB", "ABA", 3}, {"BAB", "DAD", 2},
                 {"BAB", "BCB", 6}, {"BAB", "DCD", 7}, {"BAB", "BAB", 1}, {"", "BAB", 8}};
    for (const Case &c : cases) {
        const QString pT = c.prime.mid(1, 1), pD = c.prime.left(1);
        EXPECT_EQ(negp::relationCode(pT, pD, c.probe.mid(1, 1), c.probe.left(1)), c.code)
            << c.prime.toStdString() << " -> " << c.probe.toStdString();
    }
    // Only lower-case s, c, m and l map to letters; upper case, other keys and empty text give an
    // empty letter.
    struct Key {
        QString text, letter;
    } keys[] = {{"s", "A"}, {"c", "B"}, {"m", "C"}, {"l", "D"}, {"S", ""}, {"x", ""}, {"", ""}};
    for (const Key &k : keys)
        EXPECT_EQ(negp::letterFor(k.text), k.letter) << k.text.toStdString();

    // A line needs the comma after its type, and the type is a number.
    for (const QString bad : {"B,A,C,B,3", "B,A,C,B,x,"})
        EXPECT_FALSE(checked(bad).ok()) << bad.toStdString();
}

TEST(NegprimeEngine, PairsWithAnErrorOnAPrime) {
    ScopedVirtualClock clock;
    Rec rec;
    negp::Engine engine(rec, {"12", "ABC", "3", "15.56"});
    // kTrials in file order: BAB then CBC as pair one, BAB then ACA as pair two.
    engine.start(checked(kTrials));
    clock->advanceMs(300);
    EXPECT_TRUE(engine.key(typed("s"))); // prime A: correct
    clock->advanceMs(400);
    EXPECT_TRUE(engine.key(typed("c"))); // probe B: correct
    clock->advanceMs(100);
    EXPECT_TRUE(engine.key(typed("S"))); // upper case: an error on the prime
    clock->advanceMs(50);
    EXPECT_FALSE(engine.key(typed("")));        // Shift alone types nothing
    EXPECT_FALSE(engine.key(typed("m", true))); // a held key's repeat
    clock->advanceMs(200);
    EXPECT_TRUE(engine.key(typed("m"))); // probe C: correct, 250 ms after its offset
    // The answer to the last probe ends the run; no further key is taken.
    EXPECT_FALSE(engine.running());

    // An opening 5000 ms wait comes before the first fixation. After the wrong answer at 8300,
    // ERROR stays up 500 ms before the probe's fixation. The hub gets 262.50, the mean of all four
    // RTs including the error's: (300 + 400 + 100 + 250) / 4. It also gets 75.00, three correct
    // answers of four.
    const QStringList expected = {
        "0:wait=5000",   "5000:text=+++",         "5000:wait=500",  "5500:text=BAB", "5500:wait=150",
        "5650:text=",    "5950:text=+++",         "5950:wait=500",  "6450:text=CBC", "6450:wait=200",
        "6650:text=",    "7050:text=+++",         "7050:wait=1000", "8050:text=BAB", "8050:wait=150",
        "8200:text=",    "8300:error=ERROR",      "8300:wait=500",  "8800:text=",    "8800:text=+++",
        "8800:wait=500", "9300:text=ACA",         "9300:wait=200",  "9500:text=",    "9750:text=+++",
        "9750:text=",    "9750:hub=262.50/75.00", "9750:finished="};
    EXPECT_EQ(rec.trace(), expected);
    ASSERT_EQ(rec.lines.size(), 4);
    // Each tail holds the relation code, a window text, the distractor and target letters, the RT,
    // 0 or -1 for an error, the pair's type, and a flag that is 1 only on the final line here.
    const QString tails[] = {"8,0 To 150,B,A,300,0,3,0", "4,150 To 200,C,B,400,0,3,0",
                             "8,0 To 150,B,A,100,-1,5,0", "5,150 To 200,A,C,250,0,5,1"};
    // The first field counts trials and the second counts pairs, so each pair's two lines share
    // it.
    const QString heads[] = {"1,1", "2,1", "3,2", "4,2"};
    for (int i = 0; i < 4; ++i) {
        const QStringList f = rec.lines[i].split(',');
        ASSERT_EQ(f.size(), 15) << rec.lines[i].toStdString();
        EXPECT_EQ(f.mid(0, 2).join(','), heads[i]);
        EXPECT_EQ(f.mid(2, 3), (QStringList{"12", "ABC", "3"}));
        EXPECT_EQ(f[6], "15.56");
        EXPECT_EQ(f.mid(7).join(','), tails[i]);
    }
}

namespace {
class NegprimeFormTest : public test::TaskTest {
  protected:
    Tnegprime *form() { return TaskTest::form<Tnegprime>("negprime"); }
    // A key that types `text`, as the keyboard delivers it.
    void type(int key, const QString &text, double afterMs) {
        runFor(afterMs);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(form(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(form(), &up);
    }
    void addNegp() {
        // The engine test's trials with CRLF line ends and a trailing line end, so the form's run
        // also covers that layout.
        addDefinition("NEGP", {{"trials", QString(kTrials).replace("\n", "\r\n") + "\r\n"},
                               {"FixD", "500"},
                               {"PrimeD", "150"},
                               {"break", "200"},
                               {"isi", "1000"},
                               {"randomize", "0"},
                               {"inst", "Name the middle letter"}});
    }
};
} // namespace

TEST_F(NegprimeFormTest, RunsFromTheHubToTheThanksFormWithTheAverages) {
    addNegp();
    ASSERT_TRUE(launch("NEGP", "negprime"));
    EXPECT_EQ(form()->instmemo->toPlainText(), "Name the middle letter");
    type(Qt::Key_S, "s", 0); // before Start: nothing
    click(form()->StartB);
    EXPECT_EQ(runCount(), 1);
    type(Qt::Key_S, "s", 300);
    type(Qt::Key_C, "c", 400);
    type(Qt::Key_Shift, "", 50); // types nothing: no answer
    type(Qt::Key_S, "S", 50);    // an error on the prime, 100 ms after it
    type(Qt::Key_M, "m", 250);
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(hubMemo(), lines);
    QStringList tails;
    // From the eighth field on, each line is the trial's own tail. These tails match the engine
    // test's exactly, so the form's timing matches the engine's.
    for (const QString &l : lines)
        tails << l.split(',').mid(7).join(',');
    EXPECT_EQ(tails, (QStringList{"8,0 To 150,B,A,300,0,3,0", "4,150 To 200,C,B,400,0,3,0",
                                  "8,0 To 150,B,A,100,-1,5,0", "5,150 To 200,A,C,250,0,5,1"}));
    // The same averages the engine sent to the hub, now shown on the hub's labels.
    EXPECT_EQ(lessons->MeanRTL->text(), "262.50");
    EXPECT_EQ(lessons->AccuracyL->text(), "75.00");
    EXPECT_FALSE(runField("edate").isNull());

    // Exported, decoded and analysed: every line reaches the analysis intact.
    const cdat::WrittenExport w = cdat::exportStudy(hub::readStudyExport(DBform->study()), "12345678", "ABC",
                                                    QDateTime::currentDateTime(), home.path());
    // The study goes through export, decoding and analysis. analyze returns 0 on success and lists
    // its problems otherwise.
    ASSERT_TRUE(w.ok()) << w.error.toStdString();
    analysis::AnalysisOptions o;
    o.outputDir = home.path();
    analysis::AnalysisCore core(o);
    EXPECT_EQ(core.analyze({w.path}), 0) << core.problems().join('|').toStdString();
    const QString assess = QString::fromUtf8(core.text(analysis::Kind::Assess).text);
    for (const QString &l : lines)
        EXPECT_TRUE(assess.contains(l)) << l.toStdString();
}

TEST_F(NegprimeFormTest, ClosingBeforeAnyAnswerShowsZeroAverages) {
    addNegp();
    lessons->MeanRTL->setText("x");
    lessons->AccuracyL->setText("x");
    ASSERT_TRUE(launch("NEGP", "negprime"));
    click(form()->StartB);
    form()->close();
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    EXPECT_EQ(lessons->MeanRTL->text(), "0.00");
    EXPECT_EQ(lessons->AccuracyL->text(), "0.00");
    EXPECT_TRUE(trialLines().isEmpty());
}
