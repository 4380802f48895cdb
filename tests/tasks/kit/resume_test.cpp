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
#include "support/testhome.h"
#include "support/tracerecorder.h"
#include "tasks/attention/attentionengine.h"
#include "tasks/attention/attentiontesting.h"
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
    void resumeState(kit::StateArchive &ar) override {
        ar(i)(d)(b)(s)(l)(v)(a)(c)(e)(u)(nested);
        ar.require(i >= 0);
    }
};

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

TEST(ResumeState, EveryKindOfValueReadsBackAndTheGeneratorDrawsOn) {
    pinSeed(7);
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

TEST(ResumeState, ADamagedRecordChangesNeitherTaskNorGenerator) {
    Sample x = filled();
    const QByteArray good = kit::packState(x, QStringLiteral("D"), {});
    const kit::ResumeRecord record = *kit::unpackState(good);
    Sample negative = filled();
    negative.i = -1; // fails the task's own check when read back
    const QByteArray badValue = kit::unpackState(kit::packState(negative, QStringLiteral("D"), {}))->payload;
    QByteArray hugeCount = record.payload;
    // The first list count (after i, d, b, s) claims far more entries than there are bytes.
    kit::StateArchive prefix;
    prefix(x.i)(x.d)(x.b)(x.s);
    for (int k = 0; k < 8; ++k)
        hugeCount[prefix.bytes().size() + k] = k == 0 ? 0x7f : char(0xff);

    struct Case {
        const char *name;
        QByteArray payload;
    } cases[] = {
        {"cut short", record.payload.left(record.payload.size() - 3)},
        {"bytes left over", record.payload + QByteArray("xyz")},
        {"value the task refuses", badValue},
        {"count past the end", hugeCount},
        {"empty", QByteArray()},
    };
    for (const Case &c : cases) {
        pinSeed(5);
        Sample y;
        y.i = 3;
        y.s = QStringLiteral("before");
        kit::ResumeRecord damaged = record;
        damaged.payload = c.payload;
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
    // Bytes that are no record at all.
    for (const QByteArray &junk : {QByteArray(), QByteArray("VESK"), good.left(good.size() - 1), good + "!"})
        EXPECT_FALSE(kit::unpackState(junk));
    unpinSeed();
}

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
    int n = 0;
    QString why;
    void resumeState(kit::StateArchive &a) override { a(n); }
    QString cannotResume() const override { return why; }
};

db::RunContext participant(int session = 2, int sid = 12345678, const QString &sida = QStringLiteral("ABC")) {
    db::RunContext c;
    c.sid = sid;
    c.sida = sida;
    c.session = session;
    c.veskver = 15.56;
    return c;
}

class ResumeRecords : public test::HomeTest {
  protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(db::createStudy(home.path(), &error)) << error.toStdString();
        database.setFileName(home.file(QLatin1String(db::kMainFile)));
        database.setPassword(db::databasePassword());
        ASSERT_TRUE(database.connect());
        assess.setDatabase(&database);
        assess.setTableName(QStringLiteral("assess"));
    }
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

TEST_F(ResumeRecords, LinesWaitForTheirStateAndAreStoredWithIt) {
    kit::TaskRun run(&assess);
    run.setDefinition(QStringLiteral("LEXDECA1"), "print");
    ASSERT_TRUE(run.begin(0, participant()));
    Counter task;
    EXPECT_FALSE(run.checkpoint(task)); // declares the task's state; nothing to store yet
    ASSERT_TRUE(run.trial(QStringLiteral("1,a")));
    EXPECT_EQ(journalLines(run.rowId()), 0); // waits for the state after the trial
    task.n = 1;
    EXPECT_FALSE(run.checkpoint(task));
    EXPECT_EQ(journalLines(run.rowId()), 1);

    const auto left = run.unfinished(participant());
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
    EXPECT_FALSE(other.unfinished(participant()));
    EXPECT_FALSE(run.unfinished(participant(3)));
    EXPECT_FALSE(run.unfinished(participant(2, 87654321)));
    EXPECT_FALSE(run.unfinished(participant(2, 12345678, QStringLiteral("XYZ"))));
    // Another fingerprint: the definition changed since.
    kit::TaskRun changed(&assess);
    changed.setDefinition(QStringLiteral("LEXDECA1"), "other");
    EXPECT_EQ(changed.whyNotContinued(*changed.unfinished(participant())),
              "the definition was changed since");

    ASSERT_TRUE(run.trial(QStringLiteral("2,b"))); // the last trial: stored by the end
    ASSERT_TRUE(run.finish());
    EXPECT_EQ(journalLines(run.rowId()), 0); // folded into "faces"
    EXPECT_EQ(run.record()->faces(), "1,a\r\n2,b\r\n");
    EXPECT_FALSE(run.unfinished(participant())); // an ended run is not offered
}

TEST_F(ResumeRecords, AContinuedRunGoesOnInItsRowAfterAMarkedLine) {
    qint64 row = 0;
    {
        kit::TaskRun first(&assess);
        first.setDefinition(QStringLiteral("LEXDECA1"), "print");
        ASSERT_TRUE(first.begin(0, participant()));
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
    const auto left = again.unfinished(participant());
    ASSERT_TRUE(left);
    ASSERT_TRUE(again.resume(*left, 0, participant()));
    EXPECT_EQ(again.rowId(), row);
    Counter task;
    EXPECT_TRUE(again.checkpoint(task)); // restores instead of storing
    EXPECT_EQ(task.n, 2);
    again.trial(QStringLiteral("3,x"));
    task.n = 3;
    EXPECT_FALSE(again.checkpoint(task));
    ASSERT_TRUE(again.finish());

    EXPECT_EQ(rows(), 1);
    const QStringList faces = again.record()->faces().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(faces.size(), 5) << faces.join('|').toStdString();
    EXPECT_EQ(faces.mid(0, 3), (QStringList{"1,x", "2,x", "3,lost"}));
    const QStringList marker = faces[3].split(',');
    ASSERT_EQ(marker.size(), 8);
    EXPECT_EQ(marker[0], "resumed");
    EXPECT_EQ(marker.mid(1, 3), (QStringList{"12345678", "ABC", "2"}));
    EXPECT_TRUE(
        QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$").match(marker[4]).hasMatch());
    EXPECT_EQ(marker.mid(5), (QStringList{"15.56", "2", "LEXDECA1"}));
    EXPECT_EQ(faces[4], "3,x");
    EXPECT_EQ(again.lines(), (QStringList{faces[3], "3,x"}));
}

TEST_F(ResumeRecords, ATaskThatCannotResumeSaysWhyAndStoresAtOnce) {
    kit::TaskRun run(&assess);
    run.setDefinition(QStringLiteral("VIDEO1"), "print");
    ASSERT_TRUE(run.begin(0, participant()));
    Counter task;
    task.why = QStringLiteral("the video cannot be found again at its frame");
    run.checkpoint(task);
    run.trial(QStringLiteral("1,v"));
    EXPECT_EQ(journalLines(run.rowId()), 1); // no state to wait for
    run.abandon();
    kit::TaskRun again(&assess);
    again.setDefinition(QStringLiteral("VIDEO1"), "print");
    const auto left = again.unfinished(participant());
    ASSERT_TRUE(left);
    EXPECT_EQ(again.whyNotContinued(*left), task.why);
    EXPECT_FALSE(again.resume(*left, 0, participant()));
    again.giveUp(*left);
    EXPECT_FALSE(again.unfinished(participant())); // not offered again
}

// --- Real processes killed at a random point ---------------------------------------

constexpr const char *kChildTask = "VESK_RESUME_CHILD";
constexpr const char *kChildHome = "VESK_RESUME_HOME";
constexpr const char *kChildKillAt = "VESK_RESUME_KILL_AT";
constexpr uint32_t kSeed = 20261213;

// Every wait of the run counts; at the chosen one the process kills itself with
// SIGKILL: no destructor, no flush, as a power cut.
struct KillSwitch {
    int at = 0;
    int waits = 0;
    int firstStored = 0; // the wait count when the first trial was stored
    void tick() {
        if (++waits == at) ::kill(::getpid(), SIGKILL);
    }
};

template <class P> class RunPresenter : public test::TraceRecorder<P> {
  public:
    RunPresenter(kit::TaskRun &run, KillSwitch &kill) : run_(run), kill_(kill) {}
    void wait(int ms) override {
        kill_.tick();
        zutimems(ms);
    }
    void trialLine(const QString &line) override { run_.trial(line); }
    bool checkpoint(kit::Resumable &task) override {
        const bool restored = run_.checkpoint(task);
        if (!kill_.firstStored && run_.trials() > 0) kill_.firstStored = kill_.waits;
        return restored;
    }
    void finished() override { ++this->finishedCount; }

  protected:
    kit::TaskRun &run_;
    KillSwitch &kill_;
};

// The scripted participant: a reaction time and a choice by trial number alone,
// so a continued run is answered as the uninterrupted one was.
double rtOf(int trial) {
    return 250 + (trial * 53) % 500;
}
int choiceOf(int trial) {
    return trial % 5 == 4 ? 2 : trial % 2; // mostly alternating, every fifth something else
}

struct Driver {
    virtual ~Driver() = default;
    virtual QString name() const = 0;
    virtual QHash<QString, QString> columns() const = 0;
    virtual kit::TaskSpec spec() const = 0;
    virtual void start(const kit::Checked &definition) = 0;
    virtual bool done() const = 0;
    virtual void respond(VirtualClock &clock) = 0;
    virtual QString summary() const = 0;
};

QString lines(const QString &pattern, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << pattern.arg(i).arg(i % 2 + 1).arg(i % 3 + 2);
    return out.join(QStringLiteral("\r\n"));
}

struct LexdecDriver : Driver {
    struct P : RunPresenter<lexdec::Presenter> {
        using RunPresenter::RunPresenter;
        void showFixation(bool) override {}
        void showWord(const QString &) override {}
        void enableResponse(bool) override {}
    } p;
    lexdec::Engine engine;
    LexdecDriver(kit::TaskRun &run, KillSwitch &kill)
        : p(run, kill), engine(p, kit::Stamp::from(participant())) {}
    QString name() const override { return QStringLiteral("LEXDECA1"); }
    QHash<QString, QString> columns() const override {
        return {{"randomize", "1"}, {"trials", lines("prime%1,a,b,c,d,e,t1,t2,t3,t4,100,%2,%3,3,4", 14)}};
    }
    kit::TaskSpec spec() const override { return lexdec::spec(); }
    void start(const kit::Checked &d) override { engine.start(d); }
    bool done() const override { return !engine.running(); }
    void respond(VirtualClock &clock) override {
        const int t = engine.pi();
        clock.advanceMs(rtOf(t));
        const int c = choiceOf(t);
        engine.press(c == 0   ? kit::MouseButton::Left
                     : c == 1 ? kit::MouseButton::Right
                              : kit::MouseButton::Middle);
    }
    QString summary() const override { return QStringLiteral("list %1").arg(engine.listNumber()); }
};

struct GinhibDriver : Driver {
    struct P : RunPresenter<ginhib::Presenter> {
        using RunPresenter::RunPresenter;
        void showFixation(bool) override {}
        void showFirstWord(const QString &) override {}
        void showSecondWord(const QString &) override {}
        void showTimes(double, int64_t) override {}
        void attention(const QString &) override {}
        void results(double accuracy, double meanRt) override {
            result = QStringLiteral("%1 %2").arg(accuracy, 0, 'f', 6).arg(meanRt, 0, 'f', 6);
        }
        QString result;
    } p;
    ginhib::Engine engine;
    GinhibDriver(kit::TaskRun &run, KillSwitch &kill)
        : p(run, kill), engine(p, kit::Stamp::from(participant())) {}
    QString name() const override { return QStringLiteral("WORDPAIR1"); }
    QHash<QString, QString> columns() const override {
        return {{"randomize", "1"}, {"FixD", "300"}, {"trials", lines("first%1,second,%2,s,%3,9", 12)}};
    }
    kit::TaskSpec spec() const override { return ginhib::spec(); }
    void start(const kit::Checked &d) override { engine.start(d); }
    bool done() const override { return !engine.running(); }
    void respond(VirtualClock &clock) override {
        const int t = engine.pi();
        clock.advanceMs(400);
        engine.key(kit::KeyPress{Qt::Key_Space});
        clock.advanceMs(rtOf(t));
        engine.key(kit::KeyPress{choiceOf(t) == 1 ? Qt::Key_3 : Qt::Key_1, true});
    }
    QString summary() const override { return p.result; }
};

struct InttrainDriver : Driver {
    struct P : RunPresenter<inttrain::Presenter> {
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
    InttrainDriver(kit::TaskRun &run, KillSwitch &kill)
        : p(run, kill), engine(p, kit::Stamp::from(participant())) {}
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
                {"trials", lines("The text %1,is read,question %1,%2,x,%3,Right", 12)}};
    }
    kit::TaskSpec spec() const override { return inttrain::spec(); }
    void start(const kit::Checked &d) override { engine.start(d); }
    bool done() const override { return !engine.running(); }
    void respond(VirtualClock &clock) override {
        const int t = engine.pi();
        clock.advanceMs(rtOf(t));
        engine.key(kit::KeyPress{choiceOf(t) == 1 ? Qt::Key_Right : Qt::Key_Left});
    }
    QString summary() const override { return p.result; }
};

struct DprobeDriver : Driver {
    struct P : RunPresenter<dprobe::Presenter> {
        using RunPresenter::RunPresenter;
        void showFixation(bool) override {}
        void loadStimuli(int, const QString &, const QString &) override {}
        void showStimuli(bool) override {}
        void showProbe(const QString &, bool) override {}
        void hideProbe() override {}
        void showResponseButton(bool) override {}
        void stimulate(const QString &) override {}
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
    DprobeDriver(kit::TaskRun &run, KillSwitch &kill)
        : p(run, kill), engine(p, kit::Stamp::from(participant())) {}
    QString name() const override { return QStringLiteral("DPTRAINN"); }
    QHash<QString, QString> extra; // columns a test sets beside these
    QHash<QString, QString> columns() const override {
        QHash<QString, QString> c{{"whatisit", "1"},     {"randomize", "3"},
                                  {"FixD", "300"},       {"fixt", "100"},
                                  {"PrimeD", "500"},     {"break", "7"},
                                  {"alevelchange", "2"}, {"trials", lines("top%1,bottom,%2,%2,%3,50,0", 16)}};
        c.insert(extra);
        return c;
    }
    kit::TaskSpec spec() const override { return dprobe::spec(); }
    void start(const kit::Checked &d) override { engine.start(d, dprobe::Stats{}, false); }
    bool done() const override { return !engine.running(); }
    void respond(VirtualClock &clock) override {
        const int t = engine.pi();
        clock.advanceMs(rtOf(t));
        engine.respond(dprobe::Source::Mouse, choiceOf(t) == 2 ? 0 : choiceOf(t) + 1);
    }
    QString summary() const override { return p.result; }
};

struct AttentionDriver : Driver {
    struct P : attention::test::Recorder {
        P(VirtualClock &clock, kit::TaskRun &run, KillSwitch &kill)
            : Recorder(clock), run_(run), kill_(kill) {}
        void wait(int ms) override {
            kill_.tick();
            zutimems(ms);
        }
        void appendTrialLine(const QString &line) override { run_.trial(line); }
        void finished() override { ++finishedCount; }
        kit::TaskRun &run_;
        KillSwitch &kill_;
    } p;
    attention::AttentionEngine engine;
    kit::TaskRun &run;
    KillSwitch &kill;
    AttentionDriver(VirtualClock &clock, kit::TaskRun &r, KillSwitch &k)
        : p(clock, r, k), engine(p, attention::test::testContext()), run(r), kill(k) {
        engine.setCheckpoint([this](kit::Resumable &task) {
            const bool restored = run.checkpoint(task);
            if (!kill.firstStored && run.trials() > 0) kill.firstStored = kill.waits;
            return restored;
        });
    }
    QString name() const override { return QStringLiteral("GENANSRA"); }
    QStringList list() const {
        QStringList l;
        for (int i = 0; i < 40; ++i)
            l << attention::test::line(i + 1, QStringLiteral("w%1").arg(i), i % 3 + 1, i % 2 + 1, i % 12 + 1,
                                       (i / 2) % 2 + 1);
        return l;
    }
    QHash<QString, QString> columns() const override { return {{"trials", list().join('\n')}}; }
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
        engine.mutableState().breakMode = false;
        engine.startGame();
    }
    bool done() const override { return !engine.state().playing; }
    void respond(VirtualClock &) override {
        const int t = engine.state().pi;
        const int direction = engine.state().fields.value(5).toInt();
        const int button = t % 6 == 5 ? 3 - direction : direction; // every sixth answer wrong
        p.pressAfter(engine, rtOf(t), button);
    }
    QString summary() const override {
        if (p.saves.empty()) return {};
        QStringList out;
        for (const auto &[column, value] : attention::summaryColumns(p.saves.back()))
            out << column + '=' + value;
        return out.join(' ');
    }
};

std::unique_ptr<Driver> makeDriver(const QString &task, VirtualClock &clock, kit::TaskRun &run,
                                   KillSwitch &kill) {
    if (task == "lexdec") return std::make_unique<LexdecDriver>(run, kill);
    if (task == "ginhib") return std::make_unique<GinhibDriver>(run, kill);
    if (task == "inttrain") return std::make_unique<InttrainDriver>(run, kill);
    if (task == "dprobe") return std::make_unique<DprobeDriver>(run, kill);
    if (task == "attention") return std::make_unique<AttentionDriver>(clock, run, kill);
    return nullptr;
}

TEST(ResumeScanner, AScannerPacedRunSaysItCannotGoOn) {
    test::TempHome home;
    QString error;
    ASSERT_TRUE(db::createStudy(home.path(), &error));
    db::Database database;
    database.setFileName(home.file(QLatin1String(db::kMainFile)));
    database.setPassword(db::databasePassword());
    ASSERT_TRUE(database.connect());
    db::Dataset assess;
    assess.setDatabase(&database);
    assess.setTableName(QStringLiteral("assess"));
    ScopedVirtualClock clock;
    KillSwitch never;
    kit::TaskRun run(&assess);
    DprobeDriver driver(run, never);
    driver.extra = {{"framewidth", "3000"}};
    const kit::Checked checked =
        kit::check(kit::TaskDefinition(driver.name(), driver.columns()), driver.spec());
    ASSERT_TRUE(checked.ok()) << checked.message.toStdString();
    run.setDefinition(checked.name(), kit::definitionFingerprint(checked));
    ASSERT_TRUE(run.begin(0, participant()));
    driver.start(checked);
    driver.respond(*clock);
    driver.respond(*clock);
    run.abandon();

    kit::TaskRun again(&assess);
    again.setDefinition(checked.name(), kit::definitionFingerprint(checked));
    const auto left = again.unfinished(participant());
    ASSERT_TRUE(left);
    EXPECT_EQ(left->trials, 2);
    EXPECT_EQ(again.whyNotContinued(*left), "a scanner-paced run cannot go on in a new scan");
}

// The child's side: one run of a task in the study of its home, continuing the
// unfinished one if there is one; writes what the parent compares.
TEST(ResumeChild, Run) {
    const QString task = qEnvironmentVariable(kChildTask);
    if (task.isEmpty()) GTEST_SKIP() << "started by ResumeAfterKill as a child process";
    const QString home = qEnvironmentVariable(kChildHome);
    setHomeDir(home);
    pinSeed(kSeed);
    ScopedVirtualClock clock;
    db::Database database;
    database.setFileName(QDir(home).filePath(QLatin1String(db::kMainFile)));
    database.setPassword(db::databasePassword());
    ASSERT_TRUE(database.connect());
    db::Dataset assess;
    assess.setDatabase(&database);
    assess.setTableName(QStringLiteral("assess"));

    KillSwitch kill;
    kill.at = qEnvironmentVariableIntValue(kChildKillAt);
    kit::TaskRun run(&assess);
    std::unique_ptr<Driver> driver = makeDriver(task, *clock, run, kill);
    ASSERT_TRUE(driver);
    const kit::Checked checked =
        kit::check(kit::TaskDefinition(driver->name(), driver->columns()), driver->spec());
    ASSERT_TRUE(checked.ok()) << checked.message.toStdString();
    run.setDefinition(checked.name(), kit::definitionFingerprint(checked));
    const auto left = run.unfinished(participant());
    if (left)
        ASSERT_TRUE(run.resume(*left, 0, participant()));
    else
        ASSERT_TRUE(run.begin(0, participant()));
    driver->start(checked);
    for (int guard = 0; !driver->done() && guard < 1000; ++guard)
        driver->respond(*clock);
    ASSERT_TRUE(driver->done());
    ASSERT_TRUE(run.finish());

    db::Statement rows(database,
                       QStringLiteral("SELECT count(*), sum(coalesce(edate, '') = '') FROM assess"));
    ASSERT_TRUE(rows.next());
    QFile out(QDir(home).filePath(QStringLiteral("report.txt")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QStringLiteral("rows %1 unfinished %2\nwaits %3 first %4\nsummary %5\n")
                  .arg(rows.value(0).toInt())
                  .arg(rows.value(1).toInt())
                  .arg(kill.waits)
                  .arg(kill.firstStored)
                  .arg(driver->summary())
                  .toUtf8());
    out.write(run.record()->faces().toUtf8());
}

struct Report {
    QStringList head; // rows, waits, summary
    QStringList faces;
    int waits = 0, firstStored = 0;
};

// A study made once and copied into each child's home.
QString templateStudy() {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vesk-resume-XXXXXX"));
    static const bool made = [] {
        QString error;
        return db::createStudy(dir.path(), &error);
    }();
    return made ? dir.path() : QString();
}

class ResumeAfterKill : public ::testing::TestWithParam<const char *> {
  protected:
    // Runs the child; false when it was killed.
    bool runChild(const QString &home, int killAt) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildTask, QString::fromLatin1(GetParam()));
        env.insert(kChildHome, home);
        env.insert(kChildKillAt, QString::number(killAt));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ResumeChild.Run")});
        EXPECT_TRUE(p.waitForFinished(120000));
        output_ = QString::fromUtf8(p.readAll());
        if (p.exitStatus() == QProcess::CrashExit) return false;
        EXPECT_EQ(p.exitCode(), 0) << output_.toStdString();
        return true;
    }
    QString freshHome() {
        homes_.push_back(
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vesk-child-XXXXXX")));
        const QString home = homes_.back()->path();
        for (const QString &f : QDir(templateStudy()).entryList(QDir::Files))
            QFile::copy(QDir(templateStudy()).filePath(f), QDir(home).filePath(f));
        return home;
    }
    static Report report(const QString &home) {
        QFile f(QDir(home).filePath(QStringLiteral("report.txt")));
        Report r;
        if (!f.open(QIODevice::ReadOnly)) return r;
        const QStringList all = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
        QStringList first = all.value(0).split('\n');
        r.head = first.mid(0, 3);
        const QStringList w = r.head.value(1).split(' ');
        r.waits = w.value(1).toInt();
        r.firstStored = w.value(3).toInt();
        r.head.removeAt(1);
        r.faces = QStringList{first.value(3)} + all.mid(1);
        r.faces.removeAll(QString());
        // Trial lines stamp the wall clock's date and time: not part of the comparison.
        static const QRegularExpression when(QStringLiteral("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d"));
        for (QString &l : r.faces)
            l.replace(when, QStringLiteral("<when>"));
        return r;
    }
    QString output_;
    std::vector<std::unique_ptr<QTemporaryDir>> homes_;
};

TEST_P(ResumeAfterKill, GoesOnWithTheSameLinesAndSummaryAsAnUninterruptedRun) {
    ASSERT_FALSE(templateStudy().isEmpty());
    const QString whole = freshHome();
    ASSERT_TRUE(runChild(whole, 0)) << output_.toStdString();
    const Report expected = report(whole);
    ASSERT_GT(expected.faces.size(), 5);
    ASSERT_EQ(expected.head.value(0), "rows 1 unfinished 0");
    ASSERT_GT(expected.waits, expected.firstStored);
    ASSERT_GT(expected.firstStored, 0);

    std::random_device entropy;
    std::mt19937 pick(entropy());
    for (int round = 0; round < 3; ++round) {
        // Any wait after the first stored trial, up to the last one.
        const int killAt =
            expected.firstStored + 1 +
            std::uniform_int_distribution<int>(0, expected.waits - expected.firstStored - 1)(pick);
        SCOPED_TRACE(QStringLiteral("%1 killed at wait %2 of %3")
                         .arg(GetParam())
                         .arg(killAt)
                         .arg(expected.waits)
                         .toStdString());
        const QString home = freshHome();
        EXPECT_FALSE(runChild(home, killAt)) << "not killed: " << output_.toStdString();
        // The last round loses power a second time in the continued run (when it lasts that long).
        if (round == 2) {
            const int again = std::uniform_int_distribution<int>(1, expected.waits - killAt + 1)(pick);
            SCOPED_TRACE(QStringLiteral("then at wait %1 of the continued run").arg(again).toStdString());
            runChild(home, again);
        }
        ASSERT_TRUE(runChild(home, 0)) << output_.toStdString();
        const Report r = report(home);
        EXPECT_EQ(r.head.value(0), "rows 1 unfinished 0");  // one run, ended, no second row
        EXPECT_EQ(r.head.value(1), expected.head.value(1)); // the same summary
        // The same lines, with a line that marks each place where the run went on.
        QStringList faces;
        int markers = 0;
        for (const QString &l : r.faces) {
            if (!l.startsWith("resumed,")) {
                faces << l;
                continue;
            }
            const QStringList m = l.split(',');
            EXPECT_EQ(m.value(4), "<when>");
            const int before = faces.size() + markers; // lines stored before this one
            // The trials stored with the state it went on from: all of them after the
            // first kill; after a second kill before a new trial was stored, the same.
            if (markers == 0)
                EXPECT_EQ(m.value(6).toInt(), before);
            else
                EXPECT_LE(m.value(6).toInt(), before);
            ++markers;
        }
        EXPECT_GE(markers, 1);
        EXPECT_LE(markers, round == 2 ? 2 : 1);
        EXPECT_EQ(faces, expected.faces);
    }
}

INSTANTIATE_TEST_SUITE_P(Tasks, ResumeAfterKill,
                         ::testing::Values("attention", "lexdec", "ginhib", "inttrain", "dprobe"));

} // namespace
