// Continuing a run of these tasks after a crash: each task's whole run in a real
// process killed with SIGKILL at a random wait and continued, compared with an
// uninterrupted run of the same seed and the same responses in virtual time.
#include "app/clock.h"
#include "curriculum/lessons.h"
#include "curriculum/thanks.h"
#include "data/dbform.h"
#include "support/resumeharness.h"
#include "support/taskfixture.h"
#include "support/tracerecorder.h"
#include "tasks/further/blinkengine.h"
#include "tasks/further/iabengine.h"
#include "tasks/further/imageengine.h"
#include "tasks/further/mprimeengine.h"
#include "tasks/further/negprimeengine.h"
#include "tasks/further/quarvengine.h"
#include "tasks/further/wmengine.h"
#include "tasks/further/wmform.h"
#include "tasks/kit/resumestate.h"

#include <QPushButton>
#include <QSet>
#include <gtest/gtest.h>

#include <memory>

using namespace vesk;

namespace {

// Joins the order with single spaces, so {3, 1, 2} gives "3 1 2" and an empty order gives an empty
// string.
QString joined(const std::vector<int16_t> &order) {
    QStringList out;
    for (int16_t v : order)
        out << QString::number(v);
    return out.join(' ');
}

// The scripted choice for a trial picks the button: 0 gives Left, 1 gives Right and any other
// value gives Middle.
kit::MouseButton buttonFor(int trial) {
    const int c = test::resumeChoice(trial);
    return c == 0 ? kit::MouseButton::Left : c == 1 ? kit::MouseButton::Right : kit::MouseButton::Middle;
}

// Drives the blink engine for the resume harness. Every display call is ignored, and the engine's
// stamp comes from test::resumeParticipant(), as it does in every driver here.
struct BlinkDriver : test::ResumeDriver {
    struct P : test::RunPresenter<blink::Presenter> {
        using RunPresenter::RunPresenter;
        void showWord(const QString &, blink::Colour) override {}
        void showFixation(bool) override {}
        void showReady(bool) override {}
        void askThreat(bool) override {}
        void askWater(bool) override {}
    } p;
    blink::Engine engine;
    explicit BlinkDriver(test::ResumeTools &t)
        : p(t), engine(p, kit::Stamp::from(test::resumeParticipant())) {}
    QString name() const override { return QStringLiteral("BLINK1"); }
    // test::patternLines expands one pattern into the 12 trial lines. Randomizing is switched on,
    // so the order depends on the run's seed.
    QHash<QString, QString> columns() const override {
        // Code 12 alternates: both questions, or the "water" question alone.
        return {{"randomize", "1"},
                {"FixD", "300"},
                {"PrimeD", "100"},
                {"trials", test::patternLines("3,1,3,2,0,3,3,3,3,5,%2,%2,0,threat%1", 12)}};
    }
    kit::TaskSpec spec() const override { return blink::spec(); }
    // The streams are checked before the engine starts. A non-empty message fails the test, and
    // ASSERT_TRUE then returns from this function, so the engine is never started.
    void start(const kit::Checked &d) override {
        blink::Streams s = blink::checkStreams(d);
        ASSERT_TRUE(s.message.isEmpty()) << s.message.toStdString();
        engine.start(d, std::move(s.streams));
    }
    bool done() const override { return engine.state() == blink::Engine::State::Done; }
    // ready() comes first, so the trial number read afterwards is already one past the stream just
    // shown. The virtual clock moves before the answers, which gives them a reaction time. The
    // threat answer gets choice % 2 and the water answer the other parity, so choice 3 gives 1 and
    // 0.
    void respond(VirtualClock &clock) override {
        engine.ready();
        const int t = engine.trial() - 1; // the stream just shown
        clock.advanceMs(test::resumeRt(t));
        engine.answerThreat(test::resumeChoice(t) % 2);
        engine.answerWater((test::resumeChoice(t) + 1) % 2);
    }
    // Built from the next trial number and the whole stream order, so a continued run that
    // restored either one differently gives another text.
    QString summary() const override {
        QStringList order;
        for (int v : engine.order())
            order << QString::number(v);
        return QStringLiteral("next %1 order %2").arg(engine.trial()).arg(order.join(' '));
    }
};

// Drives the grid task. All three display calls are ignored, and the engine is stamped with the
// shared resume participant.
struct IabDriver : test::ResumeDriver {
    struct P : test::RunPresenter<iab::Presenter> {
        using RunPresenter::RunPresenter;
        void showFixation(bool) override {}
        void showGrid(bool) override {}
        void setPlaces(const iab::Grid &) override {}
    } p;
    iab::Engine engine;
    explicit IabDriver(test::ResumeTools &t) : p(t), engine(p, kit::Stamp::from(test::resumeParticipant())) {}
    QString name() const override { return QStringLiteral("IAB1"); }
    QHash<QString, QString> columns() const override {
        // Twelve lines from one pattern, each naming a target and nine further fields, with
        // randomizing on.
        return {{"randomize", "1"}, {"trials", test::patternLines("target%1,a,b,c,d,e,f,g,h,i,%2", 12)}};
    }
    kit::TaskSpec spec() const override { return iab::spec(); }
    void start(const kit::Checked &d) override { engine.start(d); }
    bool done() const override { return !engine.running(); }
    // The key pressed depends only on the trial index: Key_1 plus (t * 4) wrapped at iab::kPlaces.
    // The trial at index 0 therefore presses Key_1.
    void respond(VirtualClock &clock) override {
        const int t = engine.pi();
        clock.advanceMs(test::resumeRt(t));
        engine.key(kit::KeyPress{Qt::Key_1 + (t * 4) % iab::kPlaces, true});
    }
    // Records the trials done, the current target and the order.
    QString summary() const override {
        return QStringLiteral("trials %1 target %2 order %3")
            .arg(engine.pi())
            .arg(engine.target())
            .arg(joined(engine.order()));
    }
};

// The scripted participant of these two answers by what is on screen (the cross,
// the boxes' places), so a display restored wrong gives other lines.
kit::MouseButton buttonFor(int trial, QPoint shown) {
    // The shown point shifts the trial before the button is picked. Trial 2 with the cross at (14,
    // 10) becomes buttonFor(2 + 2 + 2), that is buttonFor(6). The missing-cross value (-1, -1)
    // shifts nothing, because integer division truncates toward zero.
    return buttonFor(trial + shown.x() / 7 + shown.y() / 5);
}

// Drives the perception task. The presenter keeps where the last test grid put the cross, and the
// scripted answer depends on that position.
struct ImageDriver : test::ResumeDriver {
    struct P : test::RunPresenter<image::Presenter> {
        using RunPresenter::RunPresenter;
        void showStar(bool) override {}
        void showCue(const QString &) override {}
        // Only a grid being shown updates the value; hiding it keeps the last one. A grid with no
        // cross, or with an unset one, records (-1, -1).
        void showTestGrid(bool on, const image::GridContent &content) override {
            if (on)
                cross = content.cross && content.cross->set() ? content.cross->first().p1() : QPoint(-1, -1);
        }
        bool playWord(const QString &) override { return true; }
        QPoint cross; // the top-left corner of the cross's cell
    } p;
    image::Engine engine;
    explicit ImageDriver(test::ResumeTools &t)
        : p(t), engine(p, kit::Stamp::from(test::resumeParticipant())) {}
    QString name() const override { return QStringLiteral("IMAGE1"); }
    // Each of the 15 lines takes its letter from "abcefg" by i % 6. Every third line, from i = 0,
    // names cell 1 + (i * 7) % image::kCells, so i = 0 names cell 1. The others name 21 + i, so i
    // = 1 names 22.
    QHash<QString, QString> columns() const override {
        // Two lines in three name a cell off the grid and keep the cross before them.
        QStringList lines;
        for (int i = 0; i < 15; ++i)
            lines << QStringLiteral("s%1,0,w,%2,0,%3,0,400,300")
                         .arg(i)
                         .arg(QLatin1Char("abcefg"[i % 6]))
                         .arg(i % 3 == 0 ? 1 + (i * 7) % image::kCells : 21 + i);
        return {{"randomize", "1"},
                {"FixD", "200"},
                {"PrimeD", "300"},
                {"whatisit", "0"},
                {"trials", lines.join(QStringLiteral("\r\n"))}};
    }
    kit::TaskSpec spec() const override { return image::spec(0); }
    void start(const kit::Checked &d) override { engine.start(d, image::TaskType::Perception); }
    bool done() const override { return !engine.running(); }
    // Answers from the cross that the presenter last recorded, which is the one restored after a
    // continuation.
    void respond(VirtualClock &clock) override {
        const int t = engine.pi();
        clock.advanceMs(test::resumeRt(t));
        engine.respond(buttonFor(t, p.cross));
    }
    // The cross's corner is part of the text, so a grid restored in another place shows up as a
    // difference.
    QString summary() const override {
        return QStringLiteral("trials %1 cross %2,%3 order %4")
            .arg(engine.pi())
            .arg(p.cross.x())
            .arg(p.cross.y())
            .arg(joined(engine.order()));
    }
};

// Drives the box task. The presenter keeps the first corner of each placement, and the answer is
// derived from it.
struct QuarvDriver : test::ResumeDriver {
    struct P : test::RunPresenter<quarv::Presenter> {
        using RunPresenter::RunPresenter;
        void showFixation(bool) override {}
        void showResponse(bool) override {}
        void placeBoxes(const std::array<QPoint, 4> &corners) override { first = corners[0]; }
        void showBoxes(bool, const std::array<QString, 4> &) override {}
        void reminder(const QString &) override {}
        QPoint first; // box 1 as placed last
    } p;
    quarv::Engine engine;
    explicit QuarvDriver(test::ResumeTools &t)
        : p(t), engine(p, kit::Stamp::from(test::resumeParticipant()), {502, 144}) {}
    QString name() const override { return QStringLiteral("QUARV1"); }
    // Fields per line: the index, K, M, then 1 when i % 4 == 0 and 2 otherwise, then i % 2 + 1,
    // then the turn, then 2 when i % 5 == 1 and 1 otherwise. For example, i = 1 gives
    // "1,K,M,2,2,9,2".
    QHash<QString, QString> columns() const override {
        // Two lines in three have no valid turn and keep the one before them.
        QStringList lines;
        for (int i = 0; i < 15; ++i)
            lines << QStringLiteral("%1,K,M,%2,%3,%4,%5")
                         .arg(i)
                         .arg(i % 4 == 0 ? 1 : 2)
                         .arg(i % 2 + 1)
                         .arg(i % 3 == 0 ? 1 + (i / 3) % quarv::kTurns : 9)
                         .arg(i % 5 == 1 ? 2 : 1);
        return {{"randomize", "1"}, {"trials", lines.join(QStringLiteral("\r\n"))}};
    }
    kit::TaskSpec spec() const override { return quarv::spec(); }
    void start(const kit::Checked &d) override { engine.start(d); }
    bool done() const override { return !engine.running(); }
    // The delay runs between ready() and the recorded click, and the button is shifted by the
    // first box's x plus y.
    void respond(VirtualClock &clock) override {
        const int t = engine.zupi();
        if (t % 7 == 3) engine.respond(kit::MouseButton::Left); // before Space: reminded, shown again
        engine.ready();
        clock.advanceMs(test::resumeRt(t));
        engine.respond(buttonFor(t + p.first.x() + p.first.y()));
    }
    // Records the trial, the first box's corner and the order.
    QString summary() const override {
        return QStringLiteral("trials %1 box %2,%3 order %4")
            .arg(engine.zupi())
            .arg(p.first.x())
            .arg(p.first.y())
            .arg(joined(engine.order()));
    }
};

// Drives the working-memory task and keeps the last score text it was shown.
struct WmDriver : test::ResumeDriver {
    struct P : test::RunPresenter<wm::Presenter> {
        using RunPresenter::RunPresenter;
        void showFixation(bool) override {}
        void showItem(const QString &) override {}
        void showAnswer(bool) override {}
        void showScore(const QString &text) override { score = text; }
        void showRecall(bool, const QStringList &) override {}
        void setBox(int, const QString &) override {}
        QString score;
    } p;
    wm::Engine engine;
    explicit WmDriver(test::ResumeTools &t) : p(t), engine(p, kit::Stamp::from(test::resumeParticipant())) {}
    QString name() const override { return QStringLiteral("WM1"); }
    // Ten lines from the pattern, with stypes 0 and PrimeD 200.
    QHash<QString, QString> columns() const override {
        return {{"randomize", "1"},
                {"stypes", "0"},
                {"PrimeD", "200"},
                {"trials", test::patternLines("%1,%2,%3,a,b,c,d,e,f,g,h,i,j,k,l", 10)}};
    }
    kit::TaskSpec spec() const override { return wm::spec(); }
    // The built-in sentence pool is parsed from its lines joined by newlines. If parsing fails,
    // the test fails and the engine is not started.
    void start(const kit::Checked &d) override {
        const wm::Pool pool =
            wm::parsePool(wm::sentencePool().join('\n'), QStringLiteral("The sentence pool"));
        ASSERT_TRUE(pool.ok());
        engine.start(d, pool.items);
    }
    // Completion is read from the presenter's finishedCount, not from the engine.
    bool done() const override { return p.finishedCount > 0; }
    // Processing items are answered while the phase stays Processing. Each answer gets its own
    // delay and choice, offset by k; a choice of 1 means Yes and any other means No. Recall then
    // takes shown[0] and then shown[t % 2 + 1]. A blank is put between them when t % 3 == 1, and a
    // clear is done before done() when t % 4 == 2. For t = 1 that is shown[0], a blank, then
    // shown[2].
    void respond(VirtualClock &clock) override {
        const int t = engine.trialIndex();
        for (int k = 0; engine.phase() == wm::Phase::Processing; ++k) {
            clock.advanceMs(test::resumeRt(t + k));
            engine.answer(test::resumeChoice(t + k) == 1 ? wm::Answer::Yes : wm::Answer::No);
        }
        const auto &shown = engine.presentation();
        engine.recall(shown[0]);
        if (t % 3 == 1) engine.blank();
        engine.recall(shown[t % 2 + 1]);
        if (t % 4 == 2) engine.clear();
        engine.done();
    }
    // The two-string arg() fills %2 with the score and %3 with the order in one call.
    QString summary() const override {
        return QStringLiteral("trials %1 score %2 order %3")
            .arg(engine.trialIndex())
            .arg(p.score, joined(engine.order()));
    }
};

// Drives the picture-rating task and keeps the accuracy and mean reaction time from the hub
// results.
struct MprimeDriver : test::ResumeDriver {
    struct P : test::RunPresenter<mprime::Presenter> {
        using RunPresenter::RunPresenter;
        void showFixation(bool) override {}
        void loadPicture(const QString &) override {}
        void showPicture(bool) override {}
        void showChoices(int) override {}
        void clearChoices() override {}
        void hubResults(const QString &accuracy, const QString &meanRt) override {
            result = accuracy + ' ' + meanRt;
        }
        QString result;
    } p;
    mprime::Engine engine;
    explicit MprimeDriver(test::ResumeTools &t)
        : p(t), engine(p, kit::Stamp::from(test::resumeParticipant())) {}
    QString name() const override { return QStringLiteral("MPRIME1"); }
    QHash<QString, QString> columns() const override {
        // Twelve lines from the pattern, with FixD 200, PrimeD 300 and randomizing on.
        return {{"randomize", "1"},
                {"FixD", "200"},
                {"PrimeD", "300"},
                {"trials", test::patternLines("pic%1,b,%2,s,t,1%3", 12)}};
    }
    kit::TaskSpec spec() const override { return mprime::spec(); }
    void start(const kit::Checked &d) override { engine.start(d); }
    bool done() const override { return !engine.running(); }
    // The recorded call passes {t % 10, choice % 2, t % 3}. For t = 5 that is {5, choice % 2, 2},
    // after the extra {-1, 0, 0} call that t % 4 == 1 adds.
    void respond(VirtualClock &clock) override {
        const int t = engine.pi();
        clock.advanceMs(test::resumeRt(t));
        if (t % 4 == 1) engine.next({-1, 0, 0}); // "Next" before rating: nothing recorded
        engine.next({t % 10, test::resumeChoice(t) % 2, t % 3});
    }
    QString summary() const override {
        return QStringLiteral("trials %1 results %2 order %3")
            .arg(engine.pi())
            .arg(p.result, joined(engine.order()));
    }
};

// Drives the letter-priming task and keeps the hub results, which this presenter receives as mean
// reaction time first and accuracy second.
struct NegprimeDriver : test::ResumeDriver {
    struct P : test::RunPresenter<negp::Presenter> {
        using RunPresenter::RunPresenter;
        void showText(const QString &, bool) override {}
        void hubResults(const QString &meanRt, const QString &accuracy) override {
            result = meanRt + ' ' + accuracy;
        }
        QString result;
    } p;
    negp::Engine engine;
    explicit NegprimeDriver(test::ResumeTools &t)
        : p(t), engine(p, kit::Stamp::from(test::resumeParticipant())) {}
    QString name() const override { return QStringLiteral("NEGPRIME1"); }
    // Each line has six fields: letters at i % 4, (i + 1) % 4, (i + i / 4) % 4 and (i + 2) % 4,
    // then i % 3, then an empty field. For example, i = 5 gives "B,C,C,D,2,".
    QHash<QString, QString> columns() const override {
        // Pairs whose probe repeats, swaps or avoids the prime's letters.
        const QString letters = QStringLiteral("ABCD");
        QStringList lines;
        for (int i = 0; i < 10; ++i)
            lines << QStringList{letters.at(i % 4),           letters.at((i + 1) % 4),
                                 letters.at((i + i / 4) % 4), letters.at((i + 2) % 4),
                                 QString::number(i % 3),      QString()}
                         .join(',');
        return {{"randomize", "1"}, {"FixD", "100"}, {"PrimeD", "150"},
                {"break", "200"},   {"isi", "300"},  {"trials", lines.join(QStringLiteral("\r\n"))}};
    }
    kit::TaskSpec spec() const override { return negp::spec(); }
    void start(const kit::Checked &d) override { engine.start(d); }
    bool done() const override { return !engine.running(); }
    // The key code is always Key_A, and only the text differs. It is "scml" at (t * 3 + t / 5) %
    // 4, so t = 6 types "l".
    void respond(VirtualClock &clock) override {
        const int t = engine.trialNum();
        clock.advanceMs(test::resumeRt(t));
        const QString typed = QString(QStringLiteral("scml").at((t * 3 + t / 5) % 4));
        engine.key(kit::KeyPress{Qt::Key_A, false, false, typed});
    }
    // The two-string arg() fills %2 with the results and %3 with the order.
    QString summary() const override {
        return QStringLiteral("displays %1 results %2 order %3")
            .arg(engine.trialNum())
            .arg(p.result, joined(engine.order()));
    }
};

// Maps a task name to its driver; any name not listed gives nullptr. The names match those given
// to the test macro at the end.
std::unique_ptr<test::ResumeDriver> makeDriver(const QString &task, test::ResumeTools &t) {
    if (task == "blink") return std::make_unique<BlinkDriver>(t);
    if (task == "iab") return std::make_unique<IabDriver>(t);
    if (task == "image") return std::make_unique<ImageDriver>(t);
    if (task == "quarv") return std::make_unique<QuarvDriver>(t);
    if (task == "wm") return std::make_unique<WmDriver>(t);
    if (task == "mprime") return std::make_unique<MprimeDriver>(t);
    if (task == "negprime") return std::make_unique<NegprimeDriver>(t);
    return nullptr;
}

// A participant's own processing items may be edited between the crash and the
// continuation: the continued run draws from the items it started with.
TEST(WmResume, AContinuedRunDrawsFromTheItemsItStartedWith) {
    // A trace recorder that ignores every working-memory display call.
    struct Rec : test::TraceRecorder<wm::Presenter> {
        void showFixation(bool) override {}
        void showItem(const QString &) override {}
        void showAnswer(bool) override {}
        void showScore(const QString &) override {}
        void showRecall(bool, const QStringList &) override {}
        void setBox(int, const QString &) override {}
    };
    ScopedVirtualClock clock;
    // Four trial lines checked against the working-memory spec. The test stops here if the check
    // reports a message.
    const kit::Checked checked = kit::check(
        kit::TaskDefinition(
            QStringLiteral("WM1"),
            {{"randomize", "1"}, {"trials", test::patternLines("%1,%2,%3,a,b,c,d,e,f,g,h,i,j,k,l", 4)}}),
        wm::spec());
    ASSERT_TRUE(checked.ok()) << checked.message.toStdString();
    const std::vector<wm::ProcessingItem> before{{"Before one.", true}, {"Before two.", false}};
    const std::vector<wm::ProcessingItem> edited{{"Edited.", false}};
    // Renders each item as its text plus "=yes" or "=no", so two pools compare as string lists.
    const auto texts = [](const std::vector<wm::ProcessingItem> &pool) {
        QStringList out;
        for (const auto &item : pool)
            out << item.text + (item.yes ? "=yes" : "=no");
        return out;
    };

    Rec first;
    wm::Engine crashed(first, kit::Stamp::from(test::resumeParticipant()));
    crashed.start(checked, before);
    // Packs the crashed engine's state and unpacks it again; the record used from here on is the
    // unpacked one.
    const auto record = kit::unpackState(kit::packState(crashed, checked.name(), {}));
    ASSERT_TRUE(record);

    Rec second;
    wm::Engine continued(second, kit::Stamp::from(test::resumeParticipant()));
    // The continued engine starts with the edited items, and restoring then has to replace them
    // with the items in the record.
    continued.start(checked, edited);
    ASSERT_TRUE(kit::restoreState(continued, *record));
    EXPECT_EQ(texts(continued.pool()), texts(before));
    EXPECT_EQ(continued.order(), crashed.order());

    // A record whose trial lies past the list changes nothing, the items included.
    kit::StateArchive damaged;
    std::vector<int16_t> order = crashed.order();
    int past = 99;
    QStringList items{"Damaged."};
    std::vector<uint8_t> flags{1};
    damaged(order)(past)(items)(flags);
    kit::ResumeRecord bad = *record;
    bad.payload = damaged.bytes();
    Rec third;
    wm::Engine untouched(third, kit::Stamp::from(test::resumeParticipant()));
    untouched.start(checked, edited);
    // The failed restore leaves the engine as start() left it: the edited pool, and trial 0.
    EXPECT_FALSE(kit::restoreState(untouched, bad));
    EXPECT_EQ(texts(untouched.pool()), texts(edited));
    EXPECT_EQ(untouched.trialIndex(), 0);
}

// The form: a participant's own lists, a run left after its first trial, the
// processing items edited before the participant comes back.
class WmResumeForm : public test::TaskTest {
  protected:
    // Looks up the form under the name "wmform".
    Twmform *form() { return TaskTest::form<Twmform>("wmform"); }
    // Finds the participant, then writes the items into the wmsecond field of DBform->ABSTable7
    // and posts the change. A failure in any step fails the test.
    void setOwnItems(const QString &items) {
        ASSERT_TRUE(lessons->locateParticipant());
        db::Dataset *regs = DBform->ABSTable7;
        ASSERT_TRUE(regs->edit());
        regs->fieldByName("wmsecond").setString(items);
        ASSERT_TRUE(regs->post());
    }
    // Launches the WMIDIO definition on the form, then presses Start.
    void start() {
        ASSERT_TRUE(launch("WMIDIO", "wmform"));
        click(form()->StartB);
    }
    // Holds Answer down, then clicks the recall button of the first item presented. Presentation
    // values count from 1, hence the - 1. Done then ends the trial.
    void answerTrial() {
        press(form()->AnswerB, Qt::LeftButton, 400);
        click(form()->RecallB[size_t(form()->engine()->presentation()[0] - 1)]);
        click(form()->DoneB);
    }
};

// Sets up three own word lines, T1 to T3, and own processing items ("Started with.") switched on
// by wmhave.
TEST_F(WmResumeForm, OwnListsGoOnWithTheItemsTheRunStartedWith) {
    QStringList words;
    for (int t = 1; t <= 3; ++t)
        words << QStringLiteral("x,y,1,T%1a,T%1b,T%1c,T%1d,T%1e,T%1f,T%1g,T%1h,T%1i,T%1j,T%1k,T%1l").arg(t);
    auto regs = openTable("regs");
    ASSERT_TRUE(regs->append());
    regs->fieldByName("sid").setInteger(12345678);
    regs->fieldByName("sida").setString("ABC");
    regs->fieldByName("wmwords").setString(words.join('\n'));
    regs->fieldByName("wmsecond").setString("Started with.,1\n");
    regs->fieldByName("wmhave").setInteger(1);
    ASSERT_TRUE(regs->post());
    addDefinition("WMIDIO", {{"stypes", "2"}, {"PrimeD", "100"}, {"randomize", "1"}});

    start();
    answerTrial();
    form()->close(); // the machine stops after the first trial
    // One run is recorded for the part before the stop.
    ASSERT_EQ(runCount(), 1);
    setOwnItems("Edited since.,0\n");
    dialogs.clear();
    // The queued yes answers the question about continuing the interrupted run.
    dialogs.push(ui::Answer::yes());
    start();
    ASSERT_EQ(dialogs.texts().join('|'),
              "This task was interrupted after 1 trials. Continue where it stopped?");
    // Continuing adds no new run; the count stays at one.
    EXPECT_EQ(runCount(), 1);
    EXPECT_EQ(form()->engine()->trialIndex(), 1);
    // The item shown is the one the run started with, not the edited one.
    EXPECT_EQ(form()->ItemL->text(), "Started with.");
    answerTrial();
    EXPECT_EQ(form()->ItemL->text(), "Started with.");
    answerTrial();
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));

    // Four lines are expected: the first trial, the resume marker, then the two trials after it.
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 4) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[1].startsWith("resumed,")) << lines[1].toStdString();
    // Numbered on, and every list line once over the two parts of the run.
    QStringList numbers;
    QSet<QString> played;
    for (const QString &l : {lines[0], lines[2], lines[3]}) {
        numbers << l.split(',').value(0);
        played << l.split(',').value(1);
    }
    EXPECT_EQ(numbers, (QStringList{"1", "2", "3"}));
    EXPECT_EQ(played.size(), 3);
}

// Creates the kill-and-continue tests for each named task, building each task's driver through
// makeDriver.
VESK_RESUME_AFTER_KILL_TESTS(makeDriver, "blink", "iab", "image", "quarv", "wm", "mprime", "negprime");

} // namespace
