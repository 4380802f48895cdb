// Continuing a run after a crash: the state a task keeps, the records the kit
// writes with the trial lines, and real processes killed with SIGKILL at a random
// point and continued, compared with an uninterrupted run of the same seed and
// the same responses in virtual time.
#include "app/clock.h"
#include "app/rng.h"
#include "app/settings.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/runrecord.h"
#include "data/study.h"
#include "support/resumeharness.h"
#include "support/testhome.h"
#include "support/tracerecorder.h"
#include "tasks/attention/attentionengine.h"
#include "tasks/attention/attentiontesting.h"
#include "tasks/attention/flankertask.h"
#include "tasks/attention/wordcuetask.h"
#include "tasks/dotprobe/dprobeengine.h"
#include "tasks/further/lexdecengine.h"
#include "tasks/inhibition/ginhibengine.h"
#include "tasks/interpretation/inttrainengine.h"
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskrun.h"
#include "tasks/trialorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <random>
#include <unistd.h>

using namespace vesk;

namespace {

// --- The state archive ----------------------------------------------------------

struct Sample : kit::Resumable {
    enum class Colour { Red, Green };
    int i = 0;
    double d = 0;
    bool b = false;
    QString s;
    QStringList l;
    std::vector<int16_t> v;
    std::array<int, 3> a{};
    QColor c;
    Colour e = Colour::Red;
    uint32_t u = 0;
    std::vector<QStringList> nested;
    // Each call both writes and reads, in this fixed order, and a record holds the values in the
    // sequence they pass through here. Because of require, a record whose i is negative fails to
    // restore.
    void resumeState(kit::StateArchive &ar) override {
        ar(i)(d)(b)(s)(l)(v)(a)(c)(e)(u)(nested);
        ar.require(i >= 0);
    }
};

// The values test edge cases in each kind of field. The string has a non-ASCII letter, quotes and
// a comma. The list holds a null string, the vector a zero and the array a negative value. u lies
// above the signed 32-bit range, and the nested lists include an empty one.
Sample filled() {
    Sample x;
    x.i = 41;
    x.d = 512.125;
    x.b = true;
    x.s = QStringLiteral("häst, \"quoted\"");
    x.l = {QStringLiteral("a"), QString(), QStringLiteral("c")};
    x.v = {3, 0, 2, 1};
    x.a = {7, -8, 9};
    x.c = QColor(255, 55, 55);
    x.e = Sample::Colour::Green;
    x.u = 4000000000u;
    x.nested = {{QStringLiteral("1"), QStringLiteral("love")}, {}};
    return x;
}

void expectSame(const Sample &x, const Sample &y) {
    EXPECT_EQ(x.i, y.i);
    EXPECT_EQ(x.d, y.d);
    EXPECT_EQ(x.b, y.b);
    EXPECT_EQ(x.s, y.s);
    EXPECT_EQ(x.l, y.l);
    EXPECT_EQ(x.v, y.v);
    EXPECT_EQ(x.a, y.a);
    EXPECT_EQ(x.c, y.c);
    EXPECT_EQ(x.e, y.e);
    EXPECT_EQ(x.u, y.u);
    EXPECT_EQ(x.nested, y.nested);
}

// The record is packed after one draw. The five draws that follow it are the reference. Restoring
// under another seed must bring the generator back to its packed state, so that the next five
// draws repeat the reference exactly.
TEST(ResumeState, EveryKindOfValueReadsBackAndTheGeneratorDrawsOn) {
    pinSeed(7);
    // This draw moves the generator off its freshly seeded state before packing.
    Random(100);
    Sample x = filled();
    const QByteArray record = kit::packState(x, QStringLiteral("LEXDECA1"), QByteArray("print"));
    std::vector<int> next;
    for (int k = 0; k < 5; ++k)
        next.push_back(Random(1000));

    pinSeed(99); // another process, another generator
    Sample y;
    const auto r = kit::unpackState(record);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->definition, "LEXDECA1");
    EXPECT_EQ(r->fingerprint, "print");
    ASSERT_TRUE(kit::restoreState(y, *r));
    expectSame(x, y);
    std::vector<int> drawn;
    for (int k = 0; k < 5; ++k)
        drawn.push_back(Random(1000));
    EXPECT_EQ(drawn, next);
    unpinSeed();
}

// Every damaged payload must make restoreState fail. The failure must leave y's fields as they
// were (3, "before", an empty vector) and must leave the generator where seed 5 puts it.
TEST(ResumeState, ADamagedRecordChangesNeitherTaskNorGenerator) {
    Sample x = filled();
    const QByteArray good = kit::packState(x, QStringLiteral("D"), {});
    const kit::ResumeRecord record = *kit::unpackState(good);
    Sample negative = filled();
    negative.i = -1; // fails the task's own check when read back
    // A negative i packs without trouble. Only the task's own require rejects it when the record
    // is read back.
    const QByteArray badValue = kit::unpackState(kit::packState(negative, QStringLiteral("D"), {}))->payload;
    // The payload with the 32-bit word after the given values replaced: a count or
    // length claiming far more than the record holds must fail before any allocation.
    const auto patched = [&](const std::function<void(kit::StateArchive &)> &before, quint32 word) {
        kit::StateArchive prefix;
        before(prefix);
        QByteArray p = record.payload;
        qToBigEndian(word, p.data() + prefix.bytes().size());
        return p;
    };
    // Each prefix stops just before the field whose length or count is patched: s for toS, l for
    // toL, and v for toV.
    const auto toS = [&](kit::StateArchive &a) { a(x.i)(x.d)(x.b); };
    const auto toL = [&](kit::StateArchive &a) { a(x.i)(x.d)(x.b)(x.s); };
    const auto toV = [&](kit::StateArchive &a) { a(x.i)(x.d)(x.b)(x.s)(x.l); };
    // The count of nested is written as a qint64 here so that the prefix has the same length as in
    // the record. The word after it is then the first inner list's count.
    const auto toFirstNested = [&](kit::StateArchive &a) {
        qint64 lists = static_cast<qint64>(x.nested.size());
        a(x.i)(x.d)(x.b)(x.s)(x.l)(x.v)(x.a)(x.c)(x.e)(x.u)(lists);
    };

    struct Case {
        const char *name;
        QByteArray payload;
    } cases[] = {
        {"cut short", record.payload.left(record.payload.size() - 3)},
        {"bytes left over", record.payload + QByteArray("xyz")},
        {"value the task refuses", badValue},
        {"string length past the end", patched(toS, 0x7ffffffe)},
        {"string list count past the end", patched(toL, 0x7fffffff)},
        {"string list count all ones", patched(toL, 0xffffffff)},
        {"vector count past the end", patched(toV, 1)}, // the high half: 2^32 + 4 entries
        {"nested list count past the end", patched(toFirstNested, 0x10000000)},
        {"empty", QByteArray()},
    };
    for (const Case &c : cases) {
        pinSeed(5);
        Sample y;
        y.i = 3;
        y.s = QStringLiteral("before");
        kit::ResumeRecord damaged = record;
        damaged.payload = c.payload;
        // The seed is pinned, one value is drawn, and the seed is pinned again. The next draw
        // after a failed restore can equal expectedDraw only if the restore left the generator
        // alone.
        const int expectedDraw = [] {
            pinSeed(5);
            const int v = Random(1 << 30);
            pinSeed(5);
            return v;
        }();
        EXPECT_FALSE(kit::restoreState(y, damaged)) << c.name;
        EXPECT_EQ(y.i, 3) << c.name;
        EXPECT_EQ(y.s, "before") << c.name;
        EXPECT_TRUE(y.v.empty()) << c.name;
        EXPECT_EQ(Random(1 << 30), expectedDraw) << c.name;
    }
    // Bytes that are no record at all, or one whose definition name claims 2 GB.
    kit::StateArchive head;
    QByteArray magic("VESK-RESUME");
    qint32 version = 1;
    head(magic)(version);
    static constexpr char kHugeLength[] = "\x7f\xff\xff\xf0"
                                          "abcd";
    const QByteArray hugeName = head.bytes() + QByteArray(kHugeLength, sizeof kHugeLength - 1);
    // None of these unpacks: empty bytes, the magic cut short, a good record missing its last byte
    // or carrying one extra, and the oversized name.
    for (const QByteArray &junk :
         {QByteArray(), QByteArray("VESK"), good.left(good.size() - 1), good + "!", hugeName})
        EXPECT_FALSE(kit::unpackState(junk));
    unpinSeed();
}

// The cases show that an order for a list of count lines has count + 1 entries. Each value from 0
// to count must appear exactly once, so a count of 0 takes {0}. A missing entry, a duplicate, a
// value above count or a negative value is refused.
TEST(ResumeState, ARestoredOrderMustBeAnOrderOfTheList) {
    pinSeed(3);
    EXPECT_TRUE(isTrialOrder(trialOrder(1, 10), 10));
    EXPECT_TRUE(isTrialOrder(trialOrder(4, 10), 10));
    unpinSeed();
    struct Case {
        const char *name;
        std::vector<int16_t> order;
        int count;
        bool ok;
    } cases[] = {
        {"list order", {0, 1, 2, 3}, 3, true},
        {"shuffled", {2, 0, 3, 1}, 3, true},
        {"one entry short", {0, 1, 2}, 3, false},
        {"a line twice", {0, 1, 1, 3}, 3, false},
        {"past the list", {0, 1, 2, 4}, 3, false},
        {"negative", {0, -1, 2, 3}, 3, false},
        {"empty list", {0}, 0, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isTrialOrder(c.order, c.count), c.ok) << c.name;
}

// --- The records written with the trial lines -------------------------------------

struct Counter : kit::Resumable {
    // This is the smallest resumable task: only n is archived. why is what cannotResume returns,
    // and the tests leave it empty when the task can continue.
    int n = 0;
    QString why;
    void resumeState(kit::StateArchive &a) override { a(n); }
    QString cannotResume() const override { return why; }
};

class ResumeRecords : public test::HomeTest {
  protected:
    // Each test gets a new study in its own home, a connected main database and a dataset on the
    // assess table.
    void SetUp() override {
        QString error;
        ASSERT_TRUE(db::createStudy(home.path(), &error)) << error.toStdString();
        database.setFileName(home.file(QLatin1String(db::kMainFile)));
        database.setPassword(db::databasePassword());
        ASSERT_TRUE(database.connect());
        assess.setDatabase(&database);
        assess.setTableName(QStringLiteral("assess"));
    }
    // Returns 0 when the runtrials table does not exist yet, and -1 when the count query returns
    // no row.
    int journalLines(qint64 run) {
        if (!database.tableExists(QStringLiteral("runtrials"))) return 0;
        db::Statement q(database, QStringLiteral("SELECT count(*) FROM runtrials WHERE run = ?1"));
        q.bind(1, run);
        return q.next() ? q.value(0).toInt() : -1;
    }
    int rows() {
        db::Statement q(database, QStringLiteral("SELECT count(*) FROM assess"));
        return q.next() ? q.value(0).toInt() : -1;
    }
    db::Database database;
    db::Dataset assess;
};

// A trial line is held back until the next checkpoint, and then the line and the state are stored
// together. The first checkpoint returns false because there is nothing to restore. The unfinished
// run found afterwards has one trial, and its state restores n = 1.
TEST_F(ResumeRecords, LinesWaitForTheirStateAndAreStoredWithIt) {
    kit::TaskRun run(&assess);
    run.setDefinition(QStringLiteral("LEXDECA1"), "print");
    ASSERT_TRUE(run.begin(0, test::resumeParticipant()));
    Counter task;
    EXPECT_FALSE(run.checkpoint(task)); // declares the task's state; nothing to store yet
    ASSERT_TRUE(run.trial(QStringLiteral("1,a")));
    EXPECT_EQ(journalLines(run.rowId()), 0); // waits for the state after the trial
    task.n = 1;
    EXPECT_FALSE(run.checkpoint(task));
    EXPECT_EQ(journalLines(run.rowId()), 1);

    const auto left = run.unfinished(test::resumeParticipant());
    ASSERT_TRUE(left);
    EXPECT_EQ(left->run, run.rowId());
    EXPECT_EQ(left->trials, 1);
    EXPECT_TRUE(run.whyNotContinued(*left).isEmpty());
    Counter back;
    ASSERT_TRUE(kit::restoreState(back, *kit::unpackState(left->state)));
    EXPECT_EQ(back.n, 1);

    // Found only for the same participant, session and definition.
    kit::TaskRun other(&assess);
    other.setDefinition(QStringLiteral("LEXDECB1"), "print");
    EXPECT_FALSE(other.unfinished(test::resumeParticipant()));
    EXPECT_FALSE(run.unfinished(test::resumeParticipant(3)));
    EXPECT_FALSE(run.unfinished(test::resumeParticipant(2, 87654321)));
    EXPECT_FALSE(run.unfinished(test::resumeParticipant(2, 12345678, QStringLiteral("XYZ"))));
    // Another fingerprint: the definition changed since.
    kit::TaskRun changed(&assess);
    changed.setDefinition(QStringLiteral("LEXDECA1"), "other");
    EXPECT_EQ(changed.whyNotContinued(*changed.unfinished(test::resumeParticipant())),
              "the definition was changed since");

    // The last trial needs no checkpoint: finish stores it. The journal rows are then folded into
    // faces as CRLF-ended lines, and the run is no longer offered.
    ASSERT_TRUE(run.trial(QStringLiteral("2,b"))); // the last trial: stored by the end
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(journalLines(run.rowId()), 0); // folded into "faces"
    EXPECT_EQ(run.record()->faces(), "1,a\r\n2,b\r\n");
    EXPECT_FALSE(run.unfinished(test::resumeParticipant())); // an ended run is not offered
}

// A line stored after the last state (the trial in progress when the power went,
// or the last trial when a run is cut inside its end) is played again when the run
// goes on: the run holds each trial once.
TEST_F(ResumeRecords, AContinuedRunGoesOnInItsRowAfterAMarkedLine) {
    // The first run stores trials 1 and 2, each with its state, then stores trial 3 without one.
    // It then leaves scope without finish. The run that continues restores n = 2, drops the
    // "3,lost" line and plays trial 3 again, all in the same row.
    qint64 row = 0;
    {
        kit::TaskRun first(&assess);
        first.setDefinition(QStringLiteral("LEXDECA1"), "print");
        ASSERT_TRUE(first.begin(0, test::resumeParticipant()));
        row = first.rowId();
        Counter task;
        first.checkpoint(task);
        for (int k = 1; k <= 2; ++k) {
            first.trial(QStringLiteral("%1,x").arg(k));
            task.n = k;
            first.checkpoint(task);
        }
        first.trial(QStringLiteral("3,lost")); // the trial in progress when the power went
    }                                          // left without an end (its destructor keeps what was stored)
    kit::TaskRun again(&assess);
    again.setDefinition(QStringLiteral("LEXDECA1"), "print");
    const auto left = again.unfinished(test::resumeParticipant());
    ASSERT_TRUE(left);
    ASSERT_TRUE(again.resume(*left, 0, test::resumeParticipant()));
    EXPECT_EQ(again.rowId(), row);
    Counter task;
    EXPECT_TRUE(again.checkpoint(task)); // restores instead of storing
    EXPECT_EQ(task.n, 2);
    again.trial(QStringLiteral("3,x"));
    task.n = 3;
    EXPECT_FALSE(again.checkpoint(task));
    ASSERT_TRUE(again.finish());

    // The result is one row with four lines: the two kept trials, the marker and the replayed
    // trial.
    EXPECT_EQ(rows(), 1);
    const QStringList faces = again.record()->faces().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(faces.size(), 4) << faces.join('|').toStdString();
    EXPECT_EQ(faces.mid(0, 2), (QStringList{"1,x", "2,x"}));
    // The marker has eight fields: "resumed", three participant fields, a time stamp of the form
    // dd/dd/dddd hh:mm:ss, and then 15.56, 2 and the definition name.
    const QStringList marker = faces[2].split(',');
    ASSERT_EQ(marker.size(), 8);
    EXPECT_EQ(marker[0], "resumed");
    EXPECT_EQ(marker.mid(1, 3), (QStringList{"12345678", "ABC", "2"}));
    EXPECT_TRUE(
        QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$").match(marker[4]).hasMatch());
    EXPECT_EQ(marker.mid(5), (QStringList{"15.56", "2", "LEXDECA1"}));
    EXPECT_EQ(faces[3], "3,x");
    EXPECT_EQ(again.lines(), faces); // the hub's memo shows the whole run
}

// When cannotResume gives a reason, lines are stored at once because there is no state to wait
// for. The abandoned run is still found. It gives the task's reason, refuses to resume, and after
// giveUp is no longer offered.
TEST_F(ResumeRecords, ATaskThatCannotResumeSaysWhyAndStoresAtOnce) {
    kit::TaskRun run(&assess);
    run.setDefinition(QStringLiteral("VIDEO1"), "print");
    ASSERT_TRUE(run.begin(0, test::resumeParticipant()));
    Counter task;
    task.why = QStringLiteral("the video cannot be found again at its frame");
    run.checkpoint(task);
    run.trial(QStringLiteral("1,v"));
    EXPECT_EQ(journalLines(run.rowId()), 1); // no state to wait for
    run.abandon();
    kit::TaskRun again(&assess);
    again.setDefinition(QStringLiteral("VIDEO1"), "print");
    const auto left = again.unfinished(test::resumeParticipant());
    ASSERT_TRUE(left);
    EXPECT_EQ(again.whyNotContinued(*left), task.why);
    EXPECT_FALSE(again.resume(*left, 0, test::resumeParticipant()));
    again.giveUp(*left);
    EXPECT_FALSE(again.unfinished(test::resumeParticipant())); // not offered again
}

// --- Real processes killed at a random point ---------------------------------------

struct LexdecDriver : test::ResumeDriver {
    // The display calls do nothing. Only the engine's course and its end report matter to the
    // driver.
    struct P : test::RunPresenter<lexdec::Presenter> {
        using RunPresenter::RunPresenter;
        void showFixation(bool) override {}
        void showWord(const QString &) override {}
        void enableResponse(bool) override {}
    } p;
    lexdec::Engine engine;
    explicit LexdecDriver(test::ResumeTools &t)
        : p(t), engine(p, kit::Stamp::from(test::resumeParticipant())) {}
    QString name() const override { return QStringLiteral("LEXDECA1"); }
    QHash<QString, QString> columns() const override {
        return {{"randomize", "1"},
                {"trials", test::patternLines("prime%1,a,b,c,d,e,t1,t2,t3,t4,100,%2,%3,3,4", 14)}};
    }
    kit::TaskSpec spec() const override { return lexdec::spec(); }
    void start(const kit::Checked &d) override { engine.start(d); }
    bool done() const override { return !engine.running(); }
    // Waits resumeRt(t), then presses left for choice 0, right for choice 1 and middle for any
    // other choice.
    void respond(VirtualClock &clock) override {
        const int t = engine.pi();
        clock.advanceMs(test::resumeRt(t));
        const int c = test::resumeChoice(t);
        engine.press(c == 0   ? kit::MouseButton::Left
                     : c == 1 ? kit::MouseButton::Right
                              : kit::MouseButton::Middle);
    }
    QString summary() const override { return QStringLiteral("list %1").arg(engine.listNumber()); }
};

struct GinhibDriver : test::ResumeDriver {
    struct P : test::RunPresenter<ginhib::Presenter> {
        using RunPresenter::RunPresenter;
        void showFixation(bool) override {}
        void showFirstWord(const QString &) override {}
        void showSecondWord(const QString &) override {}
        void showTimes(double, int64_t) override {}
        void attention(const QString &) override {}
        // Accuracy and mean RT are fixed to six decimals so that two runs give identical text.
        void results(double accuracy, double meanRt) override {
            result = QStringLiteral("%1 %2").arg(accuracy, 0, 'f', 6).arg(meanRt, 0, 'f', 6);
        }
        QString result;
    } p;
    ginhib::Engine engine;
    explicit GinhibDriver(test::ResumeTools &t)
        : p(t), engine(p, kit::Stamp::from(test::resumeParticipant())) {}
    QString name() const override { return QStringLiteral("WORDPAIR1"); }
    QHash<QString, QString> columns() const override {
        return {{"randomize", "1"},
                {"FixD", "300"},
                {"trials", test::patternLines("first%1,second,%2,s,%3,9", 12)}};
    }
    kit::TaskSpec spec() const override { return ginhib::spec(); }
    void start(const kit::Checked &d) override { engine.start(d); }
    bool done() const override { return !engine.running(); }
    // Space is pressed after 400 ms. After resumeRt(t) comes the answer key: keypad 3 for choice
    // 1, otherwise keypad 1.
    void respond(VirtualClock &clock) override {
        const int t = engine.pi();
        clock.advanceMs(400);
        engine.key(kit::KeyPress{Qt::Key_Space});
        clock.advanceMs(test::resumeRt(t));
        engine.key(kit::KeyPress{test::resumeChoice(t) == 1 ? Qt::Key_3 : Qt::Key_1, true});
    }
    QString summary() const override { return p.result; }
};

struct InttrainDriver : test::ResumeDriver {
    struct P : test::RunPresenter<inttrain::Presenter> {
        using RunPresenter::RunPresenter;
        void showCross(bool) override {}
        void showFirst(const QString &) override {}
        void showSecond(const QString &) override {}
        void showQuestion(inttrain::QuestionBox, const QString &) override {}
        void showHint(const QString &) override {}
        void lastLine(const QString &) override {}
        void feedback(const QString &, const QString &) override {}
        void results(const QString &accuracy, const QString &meanRt) override {
            result = accuracy + ' ' + meanRt;
        }
        QString result;
    } p;
    inttrain::Engine engine;
    explicit InttrainDriver(test::ResumeTools &t)
        : p(t), engine(p, kit::Stamp::from(test::resumeParticipant())) {}
    QString name() const override { return QStringLiteral("INTTRAIN1"); }
    QHash<QString, QString> columns() const override {
        return {{"randomize", "1"},
                {"idiographic", "0"},
                {"DoubleS", "1"},
                {"Leaveon", "0"},
                {"stypes", "0"},
                {"whatisit", "1"},
                {"EEG", "0"},
                {"FixD", "250"},
                {"trials", test::patternLines("The text %1,is read,question %1,%2,x,%3,Right", 12)}};
    }
    kit::TaskSpec spec() const override { return inttrain::spec(); }
    void start(const kit::Checked &d) override { engine.start(d); }
    bool done() const override { return !engine.running(); }
    // Right arrow for choice 1, left arrow otherwise.
    void respond(VirtualClock &clock) override {
        const int t = engine.pi();
        clock.advanceMs(test::resumeRt(t));
        engine.key(kit::KeyPress{test::resumeChoice(t) == 1 ? Qt::Key_Right : Qt::Key_Left});
    }
    QString summary() const override { return p.result; }
};

struct DprobeDriver : test::ResumeDriver {
    struct P : test::RunPresenter<dprobe::Presenter> {
        using RunPresenter::RunPresenter;
        void showFixation(bool) override {}
        void loadStimuli(int, const QString &, const QString &) override {}
        void showStimuli(bool) override {}
        void showProbe(const QString &, bool) override {}
        void hideProbe() override {}
        void showResponseButton(bool) override {}
        void stimulate(const QString &) override {}
        // The summary holds the totals and, for each of the kConditions conditions, a mean to six
        // decimals and a count.
        void runEnded(const dprobe::Summary &s) override {
            QStringList m;
            for (int c = 0; c < dprobe::kConditions; ++c)
                m << QString::number(s.stats.mean[size_t(c)], 'f', 6)
                  << QString::number(s.stats.count[size_t(c)]);
            result = QStringLiteral("%1 %2 %3 level %4 rt %5 %6 correct %7 | %8")
                         .arg(s.trials)
                         .arg(s.accuracy, 0, 'f', 6)
                         .arg(s.meanTickRt, 0, 'f', 6)
                         .arg(s.stats.level)
                         .arg(s.stats.overallrt, 0, 'f', 6)
                         .arg(s.stats.overallrt2, 0, 'f', 6)
                         .arg(s.stats.totcorrect)
                         .arg(m.join(' '));
        }
        QString result;
    } p;
    dprobe::Engine engine;
    explicit DprobeDriver(test::ResumeTools &t)
        : p(t), engine(p, kit::Stamp::from(test::resumeParticipant())) {}
    QString name() const override { return QStringLiteral("DPTRAINN"); }
    // insert replaces keys that are already present, so an entry here overrides a base column of
    // the same name.
    QHash<QString, QString> extra; // columns a test sets beside these
    QHash<QString, QString> columns() const override {
        QHash<QString, QString> c{
            {"whatisit", "1"},     {"randomize", "3"},
            {"FixD", "300"},       {"fixt", "100"},
            {"PrimeD", "500"},     {"break", "7"},
            {"alevelchange", "2"}, {"trials", test::patternLines("top%1,bottom,%2,%2,%3,50,0", 16)}};
        c.insert(extra);
        return c;
    }
    kit::TaskSpec spec() const override { return dprobe::spec(); }
    void start(const kit::Checked &d) override { engine.start(d, dprobe::Stats{}, false); }
    bool done() const override { return !engine.running(); }
    void respond(VirtualClock &clock) override {
        const int t = engine.pi();
        clock.advanceMs(test::resumeRt(t));
        // Choice 2 sends 0. Choices 0 and 1 send 1 and 2.
        engine.respond(dprobe::Source::Mouse, test::resumeChoice(t) == 2 ? 0 : test::resumeChoice(t) + 1);
    }
    QString summary() const override { return p.result; }
};

// The attention family's presenter, storing through the run and counting waits.
struct AttentionRunPresenter : attention::test::Recorder {
    // Each wait ticks the kill switch before sleeping, so a kill can fall at any wait of the
    // attention tasks.
    explicit AttentionRunPresenter(test::ResumeTools &t) : Recorder(t.clock), run_(t.run), kill_(t.kill) {}
    void wait(int ms) override {
        kill_.tick();
        zutimems(ms);
    }
    void appendTrialLine(const QString &line) override { run_.trial(line); }
    void finished() override { ++finishedCount; }
    // The kill switch is told after the run has stored, so it knows what the run already holds.
    // The result says whether the run restored the task instead of storing it.
    bool checkpoint(kit::Resumable &task) override {
        const bool restored = run_.checkpoint(task);
        kill_.noteStored(run_);
        return restored;
    }
    kit::TaskRun &run_;
    test::KillSwitch &kill_;
};

// The word-cue and flanker variants of the attention form: a definition of their
// own, answered by mouse.
template <class Task> struct AttentionVariantDriver : test::ResumeDriver {
    AttentionRunPresenter p;
    std::unique_ptr<Task> task;
    QString name_, trials_;
    QMap<QString, QString> settings_;
    AttentionVariantDriver(test::ResumeTools &t, QString name, QString trials,
                           QMap<QString, QString> settings)
        : p(t), name_(std::move(name)), trials_(std::move(trials)), settings_(std::move(settings)) {}
    QString name() const override { return name_; }
    QHash<QString, QString> columns() const override { return {{"trials", trials_}}; }
    kit::TaskSpec spec() const override { return {}; }
    // The trials are added to a copy of the settings, and the task is built only here, from the
    // definition passed to it. An empty string from start means the game began.
    void start(const kit::Checked &) override {
        QMap<QString, QString> c = settings_;
        c.insert(QStringLiteral("trials"), trials_);
        task = std::make_unique<Task>(p, attention::test::testContext(),
                                      attention::test::gameDefinition(c, name_));
        ASSERT_EQ(task->start(), QString());
    }
    bool done() const override { return !task->running(); }
    void respond(VirtualClock &clock) override {
        const int t = task->trial();
        clock.advanceMs(test::resumeRt(t));
        const int c = test::resumeChoice(t);
        // Choice 2 presses button 3. Choices 0 and 1 press buttons 1 and 2.
        task->mouseDown(c == 2 ? 3 : c + 1);
    }
    QString summary() const override {
        QString s = QStringLiteral("trials %1").arg(task->trial());
        // Only the flanker task adds accuracy, RT and SD. if constexpr keeps the word-cue type
        // from needing those members.
        if constexpr (std::is_same_v<Task, attention::FlankerTask>)
            s += QStringLiteral(" accuracy %1 rt %2 sd %3")
                     .arg(task->accuracy(), 0, 'f', 6)
                     .arg(task->overall().rt, 0, 'f', 6)
                     .arg(task->overall().sd, 0, 'f', 6);
        return s;
    }
};

std::unique_ptr<test::ResumeDriver> wordCueDriver(test::ResumeTools &t) {
    return std::make_unique<AttentionVariantDriver<attention::WordCueTask>>(
        t, QStringLiteral("WCUE"), test::patternLines("%1,w%1,1,%2,%3,%2,200", 14),
        QMap<QString, QString>{{"whatexp", "1"}, {"randomize", "1"}});
}

std::unique_ptr<test::ResumeDriver> flankerDriver(test::ResumeTools &t) {
    return std::make_unique<AttentionVariantDriver<attention::FlankerTask>>(
        t, QStringLiteral("FLANK"), test::patternLines("%1,a,b,a,%3,0,%2,0,150", 30),
        QMap<QString, QString>{{"whatexp", "2"},
                               {"randomize", "1"},
                               {"PtTISI", "100"},
                               {"fixt", "100"},
                               {"PrimeD", "0"},
                               {"Leaveon", "1"},
                               {"rlevelchange", "4"},
                               {"winaccu", "0.9"}});
}

struct AttentionDriver : test::ResumeDriver {
    AttentionRunPresenter p;
    attention::AttentionEngine engine;
    explicit AttentionDriver(test::ResumeTools &t) : p(t), engine(p, attention::test::testContext()) {}
    QString name() const override { return QStringLiteral("GENANSRA"); }
    // Forty lines whose fields cycle with periods 3, 2 and 12, plus a field that alternates every
    // two lines. For i = 5 the fields are 3, 2, 6 and 1.
    QStringList list() const {
        QStringList l;
        for (int i = 0; i < 40; ++i)
            l << attention::test::line(i + 1, QStringLiteral("w%1").arg(i), i % 3 + 1, i % 2 + 1, i % 12 + 1,
                                       (i / 2) % 2 + 1);
        return l;
    }
    QHash<QString, QString> columns() const override { return {{"trials", list().join('\n')}}; }
    // Every trial line must have at least six fields.
    kit::TaskSpec spec() const override { return kit::TaskSpec{.trials = kit::TrialRules{.minFields = 6}}; }
    void start(const kit::Checked &) override {
        engine.setDefinition(attention::test::gameDefinition({{"randomize", "1"},
                                                              {"FixD", "200"},
                                                              {"respwindow", "5"},
                                                              {"rlevelchange", "2"},
                                                              {"clevelchange", "2"},
                                                              {"alevelchange", "3"},
                                                              {"mlevelchange", "4"},
                                                              {"MaskD", "300"},
                                                              {"blevelchange", "30"},
                                                              {"winaccu", "0.6"},
                                                              {"break", "9"},
                                                              {"Leaveon", "1"}},
                                                             name()));
        engine.list = list();
        // breakMode is cleared before the game starts.
        engine.mutableState().breakMode = false;
        engine.startGame();
    }
    bool done() const override { return !engine.state().playing; }
    void respond(VirtualClock &) override {
        const int t = engine.state().pi;
        const int direction = engine.state().fields.value(5).toInt();
        // Field 5 holds a direction of 1 or 2, and 3 - direction swaps the two. At t = 5 with
        // direction 1, button 2 is pressed.
        const int button = t % 6 == 5 ? 3 - direction : direction; // every sixth answer wrong
        p.pressAfter(engine, test::resumeRt(t), button);
    }
    QString summary() const override {
        // Empty when no save has been recorded. Otherwise the summary columns of the last save as
        // column=value pairs.
        if (p.saves.empty()) return {};
        QStringList out;
        for (const auto &[column, value] : attention::summaryColumns(p.saves.back()))
            out << column + '=' + value;
        return out.join(' ');
    }
};

// Maps each task name used by the tests below to its driver. Any other name gives null.
std::unique_ptr<test::ResumeDriver> makeDriver(const QString &task, test::ResumeTools &t) {
    if (task == "lexdec") return std::make_unique<LexdecDriver>(t);
    if (task == "ginhib") return std::make_unique<GinhibDriver>(t);
    if (task == "inttrain") return std::make_unique<InttrainDriver>(t);
    if (task == "dprobe") return std::make_unique<DprobeDriver>(t);
    if (task == "attention") return std::make_unique<AttentionDriver>(t);
    if (task == "wordcue") return wordCueDriver(t);
    if (task == "flanker") return flankerDriver(t);
    return nullptr;
}

// The dot-probe run gets a framewidth column and is left after two trials. The run it leaves
// reports those two trials and the reason it cannot continue.
TEST(ResumeScanner, AScannerPacedRunSaysItCannotGoOn) {
    const test::LeftRun left = test::leaveRunAfter(
        [](test::ResumeTools &t) {
            auto driver = std::make_unique<DprobeDriver>(t);
            driver->extra = {{"framewidth", "3000"}};
            return driver;
        },
        2);
    EXPECT_EQ(left.trials, 2);
    EXPECT_EQ(left.why, "a scanner-paced run cannot go on in a new scan");
}

// Runs the kill-and-continue tests for each named task, with makeDriver building the driver.
VESK_RESUME_AFTER_KILL_TESTS(makeDriver, "attention", "wordcue", "flanker", "lexdec", "ginhib", "inttrain",
                             "dprobe");

} // namespace
