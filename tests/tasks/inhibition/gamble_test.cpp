// Two-door choice game: the engine's timed trace (participant- and scanner-paced),
// the definition check, and the form run end to end from the hub's launch in
// virtual time, with markers on a pseudo-terminal and the export analysed.
#include "analysis/analysiscore.h"
#include "app/forms.h"
#include "app/rng.h"
#include "app/session.h"
#include "app/settings.h"
#include "curriculum/cdatexport.h"
#include "curriculum/studyexport.h"
#include "curriculum/thanks.h"
#include "data/dbform.h"
#include "support/pty.h"
#include "support/taskfixture.h"
#include "support/tracerecorder.h"
#include "tasks/inhibition/gambleengine.h"
#include "tasks/inhibition/gambleform.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

using namespace vesk;
using gamble::Outcome;

namespace {

struct Rec : test::TraceRecorder<gamble::Presenter> {
    static QString onOff(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }
    void showFixation(bool on) override { log("fixation", onOff(on)); }
    void showDoors(bool on) override { log("doors", onOff(on)); }
    void showOutcome(Outcome o) override {
        log("arrow", o == Outcome::Win ? "win" : o == Outcome::Loss ? "loss" : "off");
    }
    void showNextButton(bool on) override { log("next", onOff(on)); }
    void showNoResponse(bool on) override { log("noresponse", onOff(on)); }
    void debugText(const QString &text) override { debug << text; }
    // "time what=detail" of every event from `from` on, for whole-trace assertions.
    QStringList trace(size_t from = 0) const {
        QStringList out;
        for (size_t i = from; i < events.size(); ++i)
            out << QStringLiteral("%1 %2=%3").arg(events[i].atMs).arg(events[i].what, events[i].detail);
        return out;
    }
    QList<double> times(const QString &what, const QString &detail) const {
        QList<double> out;
        for (const auto &e : events)
            if (e.what == what && e.detail == detail) out << e.atMs;
        return out;
    }
    QStringList debug;
};

kit::Checked checked(const QString &trials, const QHash<QString, QString> &columns) {
    QHash<QString, QString> all = columns;
    all.insert("trials", trials);
    return kit::check(kit::TaskDefinition("GAMBTEST", all), gamble::spec());
}

// Fields of a logged line, the date (field 5) replaced by a marker after checking its form.
QStringList fieldsOf(const QString &line) {
    QStringList f = line.split(',');
    EXPECT_TRUE(
        QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$").match(f.value(5)).hasMatch())
        << line.toStdString();
    if (f.size() > 5) f[5] = "DATE";
    return f;
}

} // namespace

TEST(GambleRules, OutcomeAndAutomaticChoiceFollowTheTrialLine) {
    struct Case {
        const char *a, *b;
        Outcome outcome;
        std::optional<int> mouse, keys, other; // automatic choice for InputDev 0, 1, 2
    } cases[] = {
        {"1", "1", Outcome::Loss, 3, 2, std::nullopt}, {"2", "2", Outcome::Loss, 4, 1, std::nullopt},
        {"1", "2", Outcome::Win, 3, 2, std::nullopt},  {"2", "1", Outcome::Win, 4, 1, std::nullopt},
        {"0", "0", Outcome::Win, 4, 1, std::nullopt},  {"3", "3", Outcome::Win, 4, 1, std::nullopt},
    };
    for (const Case &c : cases) {
        const kit::Checked d = checked(QStringLiteral("7,x,%1,%2,y").arg(c.a, c.b), {});
        ASSERT_TRUE(d.ok()) << d.message.toStdString();
        SCOPED_TRACE(d.lines[0].joined().toStdString());
        EXPECT_EQ(gamble::outcomeOf(d.lines[0]), c.outcome);
        EXPECT_EQ(gamble::automaticChoice(d.lines[0], 0), c.mouse);
        EXPECT_EQ(gamble::automaticChoice(d.lines[0], 1), c.keys);
        EXPECT_EQ(gamble::automaticChoice(d.lines[0], 2), c.other);
    }
}

TEST(GambleRules, StartRefusesListsItCannotRun) {
    const QString line = "1,x,1,2,y\n";
    struct Case {
        QString trials;
        QHash<QString, QString> columns;
        const char *message; // empty: accepted
    } cases[] = {
        {line.repeated(1001), {}, ""},
        {line.repeated(1002), {}, "more than the 1001"},
        {"", {}, "trial list is empty"},
        {"\r\n", {}, "trial list is empty"},
        {"1,x,1", {}, "at least 4 fields"},
        {line, {{"PrimeD", "-5"}}, "PrimeD"},
        {line, {{"framewidth", "5s"}}, "framewidth"},
        {line, {{"PtTISI", ""}, {"fixt", ""}, {"FMRI", ""}}, ""}, // empty numbers read as 0
    };
    for (const Case &c : cases) {
        const kit::Checked d = checked(c.trials, c.columns);
        SCOPED_TRACE(c.message);
        if (*c.message == 0)
            EXPECT_TRUE(d.ok()) << d.message.toStdString();
        else
            EXPECT_TRUE(d.message.contains(QLatin1String(c.message))) << d.message.toStdString();
    }
}

TEST(GambleEngine, ParticipantPacedTraceWithATimeOut) {
    ScopedVirtualClock clock;
    Rec rec;
    gamble::Engine engine(rec, {"12", "ABC", "3", "15.56"});
    engine.start(checked("1,a,1,1,x\n2,b,2,1,x", {{"randomize", "0"},
                                                  {"PrimeD", "300"},
                                                  {"MaskD", "500"},
                                                  {"PtTISI", "1000"},
                                                  {"fixt", "0"},
                                                  {"framewidth", "0"},
                                                  {"FMRI", "0"},
                                                  {"InputDev", "0"}}));
    EXPECT_EQ(rec.trace(), (QStringList{"0 next=off", "0 doors=off", "0 arrow=off", "0 fixation=on",
                                        "0 marker=1", "0 wait=1000", "1000 marker=2", "1000 next=on"}));
    EXPECT_FALSE(engine.choose(gamble::kLeftKey)); // no doors yet
    clock->advanceMs(200);
    size_t mark = rec.events.size();
    engine.showDoors();
    clock->advanceMs(19); // under the floor: the trial goes on
    EXPECT_FALSE(engine.choose(gamble::kLeftKey));
    clock->advanceMs(431);
    EXPECT_TRUE(engine.choose(gamble::kRightKey)); // 450 ms after the doors
    EXPECT_EQ(rec.trace(mark),
              (QStringList{
                  "1200 doors=on",   "1200 fixation=off", "1200 next=off",  "1200 wait=0",
                  "1200 marker=2",   "1200 timer=4000",   "1650 timer=off", "1650 marker=5",
                  "1650 doors=off",  "1650 fixation=on",  "1650 wait=300",  "1950 fixation=off",
                  "1950 arrow=loss", "1950 marker=4",     "1950 wait=500",  "2450 fixation=on",
                  "2450 arrow=off",  "2450 marker=1",     "2450 wait=1000", "3450 line=" + rec.lines.value(0),
                  "3450 next=on"}));
    ASSERT_EQ(rec.lines.size(), 1);
    EXPECT_EQ(fieldsOf(rec.lines[0]),
              QString("1,1,12,ABC,3,DATE,15.56,1,a,1,1,x,2,450,GAMBTEST,650,0,1000,0").split(','));
    EXPECT_FALSE(engine.choose(gamble::kLeftKey)); // the button shows, not the doors

    clock->advanceMs(100);
    engine.showDoors();
    clock->advanceMs(4000);
    mark = rec.events.size();
    EXPECT_TRUE(engine.timeUp()); // field 2 is not "1": the right door
    ASSERT_EQ(rec.lines.size(), 2);
    EXPECT_EQ(fieldsOf(rec.lines[1]),
              QString("2,2,12,ABC,3,DATE,15.56,2,b,2,1,x,4,4000,GAMBTEST,6550,0,1000,0").split(','));
    EXPECT_TRUE(rec.times("noresponse", "on").isEmpty()); // only the scanner-paced mode shows it
    EXPECT_EQ(rec.only("message").back().detail, "  Total points : 1");
    EXPECT_EQ(rec.finishedCount, 1);
    EXPECT_EQ(engine.points(), 1);
    EXPECT_TRUE(rec.debug.back().endsWith("Resp : 9 Time expired")) << rec.debug.back().toStdString();
    EXPECT_TRUE(rec.debug.front().endsWith("Resp : 2 Response from participant"));
    EXPECT_FALSE(engine.running());
}

// Scanner-paced: each trial is padded so that trial ends lie at least framewidth
// apart; a timed-out trial shows "No response" for 750 ms.
TEST(GambleEngine, ScannerPacedTrialsArePaddedToTheFrameWidth) {
    ScopedVirtualClock clock;
    Rec rec;
    gamble::Engine engine(rec, {"12", "ABC", "3", "15.56"});
    engine.start(checked("1,a,1,2,x\n2,b,1,1,x\n3,c,2,1,x", {{"randomize", "0"},
                                                             {"PrimeD", "500"},
                                                             {"MaskD", "1000"},
                                                             {"PtTISI", "1000"},
                                                             {"FixD", "0"},
                                                             {"framewidth", "5000"},
                                                             {"FMRI", "1"},
                                                             {"InputDev", "1"}}));
    EXPECT_EQ(rec.only("timer").back().detail, "5000"); // framewidth is the time limit
    clock->advanceMs(600);
    EXPECT_TRUE(engine.choose(gamble::kLeftKey));
    clock->advanceMs(5000); // trial 2 runs out: InputDev 1, field 2 "1": the right key
    EXPECT_TRUE(engine.timeUp());
    clock->advanceMs(100);
    EXPECT_TRUE(engine.choose(gamble::kRightKey));
    ASSERT_EQ(rec.finishedCount, 1);

    // Doors at the start, then after each padded trial (and "No response").
    EXPECT_EQ(rec.times("doors", "on"), (QList<double>{1000, 9500, 17750}));
    EXPECT_EQ(rec.times("noresponse", "on"), QList<double>{17000});
    EXPECT_EQ(rec.times("noresponse", "off"), QList<double>{17750});
    QStringList waits;
    for (const auto &e : rec.only("wait"))
        waits << e.detail;
    EXPECT_EQ(waits, (QStringList{"1000", "0", "500", "1000", "1000", "5400", "0", "500", "1000", "1000",
                                  "750", "0", "500", "1000", "1000", "1650"}));
    // code, RT, choice time, framewidth text, first interval, previous trial's length
    const QStringList tails[] = {{"1", "600", "GAMBTEST", "600", "5000", "1000", "5000"},
                                 {"2", "5000", "GAMBTEST", "13500", "5000", "1000", "7500"},
                                 {"2", "100", "GAMBTEST", "16850", "5000", "1000", "5000"}};
    ASSERT_EQ(rec.lines.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rec.lines[i].split(',').mid(12), tails[i]) << rec.lines[i].toStdString();
    EXPECT_EQ(engine.points(), 3);
}

namespace {

using vesk::test::Pty;

// A wait of the form as it was drawn when the wait began.
struct Shown {
    double atMs;
    int ms;
    QColor corner; // the screen's colour
    QString arrow; // the arrow label's text when it shows
    bool doors;
};

class GambleFormTest : public test::TaskTest {
  protected:
    void SetUp() override {
        TaskTest::SetUp();
        kit::TaskForm::waitObserver() = [this](kit::TaskForm &f, int ms) {
            auto *g = dynamic_cast<TgambleForm *>(&f);
            if (!g) return;
            shown.push_back({clock->nowMs(), ms, f.grab().toImage().pixelColor(3, 3),
                             g->arrowL->isVisible() ? g->arrowL->text() : QString(),
                             g->Image1->isVisible() && g->Image2->isVisible()});
        };
    }
    void TearDown() override {
        kit::TaskForm::waitObserver() = nullptr;
        TaskTest::TearDown();
    }
    TgambleForm *form() { return TaskTest::form<TgambleForm>("gambleForm"); }
    void addGamble(const QString &name, const QStringList &trials,
                   const QMap<QString, QString> &columns = {}) {
        QMap<QString, QString> c{{"randomize", "0"},  {"PrimeD", "200"},      {"MaskD", "300"},
                                 {"PtTISI", "500"},   {"fixt", "0"},          {"FixD", "0"},
                                 {"framewidth", "0"}, {"FMRI", "0"},          {"InputDev", "0"},
                                 {"EEG", "0"},        {"inst", "Pick a door"}};
        for (auto it = columns.begin(); it != columns.end(); ++it)
            c.insert(it.key(), it.value());
        c.insert("trials", trials.join("\r\n") + "\r\n");
        addDefinition(name, c);
    }
    QStringList column(int field) {
        QStringList out;
        for (const QString &l : trialLines())
            out << l.split(',').value(field);
        return out;
    }
    std::vector<Shown> shown;
};

const QStringList kTenTrials = {"1,x,1,2,y", "2,x,1,1,y", "3,x,2,1,y", "4,x,2,2,y", "5,x,0,0,y",
                                "6,x,1,2,y", "7,x,2,1,y", "8,x,1,1,y", "9,x,1,2,y", "10,x,2,1,y"};

} // namespace

TEST_F(GambleFormTest, TenTrialsByKeysClicksAndTimeOutsEndWithTheirPoints) {
    addGamble("GAMBLE", kTenTrials);
    ASSERT_TRUE(launch("GAMBLE", "gambleForm"));
    ASSERT_EQ(visibleForm(), form());
    EXPECT_EQ(form()->instMemo->toPlainText(), "Pick a door");
    EXPECT_FALSE(form()->Image1->isVisible());
    key(Qt::Key_3); // "3" is Start while Start shows
    EXPECT_EQ(runCount(), 1);
    EXPECT_FALSE(form()->startBTN->isVisible());
    ASSERT_TRUE(form()->goodBTN->isVisible());

    key(Qt::Key_Left, 100); // the doors are not shown yet: no choice
    key(Qt::Key_3, 10);     // a running run is never restarted
    EXPECT_EQ(runCount(), 1);
    EXPECT_EQ(form()->engine()->pi(), 0);

    // Each trial: "Click for Next Round", then the answer.
    const std::function<void()> answers[] = {
        [&] { key(Qt::Key_Left, 300); },
        [&] { key(Qt::Key_Right, 310); },
        [&] { key(Qt::Key_1, 320); },
        [&] { keypad(Qt::Key_2, 330); },
        [&] { click(form()->Image1, 340); },
        [&] { click(form()->Image2, 350); },
        [&] { runFor(4000); }, // time-outs: field 2 "2" -> right door, "1" -> left door
        [&] { runFor(4000); },
        [&] {
            press(form()->Image1, Qt::RightButton, 100); // not a click
            key(Qt::Key_Left, 260);
        },
        [&] { click(form()->Image2, 370); },
    };
    for (const auto &answer : answers) {
        ASSERT_TRUE(form()->goodBTN->isVisible()) << form()->engine()->pi();
        click(form()->goodBTN, 50);
        EXPECT_TRUE(form()->Image1->isVisible() && form()->Image2->isVisible());
        EXPECT_FALSE(form()->goodBTN->isVisible());
        answer();
    }
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    EXPECT_EQ(dialogs.texts(), QStringList{"  Total points : 11"});
    EXPECT_EQ(column(12), (QStringList{"1", "2", "1", "2", "3", "4", "4", "3", "1", "4"}));
    EXPECT_EQ(column(13),
              (QStringList{"300", "310", "320", "330", "340", "350", "4000", "4000", "360", "370"}));
    EXPECT_EQ(column(0), (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
    EXPECT_EQ(trialLines().size(), 10);
    EXPECT_EQ(hubMemo(), trialLines());
    EXPECT_FALSE(runField("edate").isNull());
    for (const Shown &s : shown) // no "No response" screen without a frame width
        EXPECT_EQ(s.corner, QColor(Qt::black)) << s.atMs;
    // The outcome arrow was on screen for each MaskD wait: seven wins, three losses.
    QStringList arrows;
    for (const Shown &s : shown)
        if (s.ms == 300) arrows << s.arrow;
    EXPECT_EQ(arrows.join(""), QString::fromUtf8("↑↓↑↓↑↑↑↓↑↑"));
}

// Door clicks count only with InputDev 0; the time limit's choice follows InputDev
// (none for other values, where the trial waits for a key).
TEST_F(GambleFormTest, InputDeviceDecidesClicksAndTheAutomaticChoice) {
    struct Case {
        const char *inputDev;
        bool clicks;
        const char *timedOutCode; // "": the trial waits
    } cases[] = {{"0", true, "3"}, {"1", false, "2"}, {"2", false, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.inputDev);
        const QString name = QStringLiteral("GAMBLE%1").arg(c.inputDev);
        addGamble(name, {"1,x,1,2,y", "2,x,1,1,y"}, {{"InputDev", c.inputDev}, {"FMRI", "1"}});
        Thanks->hide();
        ASSERT_TRUE(launch(name, "gambleForm"));
        click(form()->startBTN);
        click(form()->Image2, 300);
        EXPECT_EQ(form()->engine()->pi(), c.clicks ? 1 : 0);
        if (!c.clicks) key(Qt::Key_Right, 10);
        runFor(4000);
        if (*c.timedOutCode == 0) {
            EXPECT_TRUE(form()->isVisible());
            EXPECT_EQ(form()->engine()->pi(), 1);
            key(Qt::Key_Left, 10); // the arrow keys always work
        }
        EXPECT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
        const QStringList codes = column(12);
        EXPECT_EQ(codes.value(1), *c.timedOutCode ? QString(c.timedOutCode) : QString("1"));
        dialogs.clear();
    }
}

TEST_F(GambleFormTest, ScannerPacedRunKeepsTheFrameWidthAndShowsNoResponse) {
    addGamble("GAMBFMRI", {"1,x,1,2,y", "2,x,1,1,y", "3,x,2,1,y", "4,x,2,2,y"},
              {{"FMRI", "1"}, {"framewidth", "5000"}, {"FixD", "-500"}});
    ASSERT_TRUE(launch("GAMBFMRI", "gambleForm"));
    click(form()->startBTN);
    key(Qt::Key_Left, 700);
    runFor(5000); // times out
    key(Qt::Key_Right, 90);
    key(Qt::Key_Right, 2500);
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));

    // The doors' onsets are the zero waits before their marker: each trial is padded
    // until framewidth has passed since the previous trial's end (its padded choice).
    QList<double> doors;
    for (const Shown &s : shown)
        if (s.ms == 0) doors << s.atMs - shown.front().atMs;
    EXPECT_EQ(doors, (QList<double>{500, 6500, 13250, 17500}));
    // Each trial's measured length, from end to end, is logged with the next trial.
    EXPECT_EQ(column(18), (QStringList{"5000", "6000", "5000", "6000"}))
        << trialLines().join("\n").toStdString();
    std::vector<Shown> noResponse;
    for (const Shown &s : shown)
        if (s.ms == gamble::kNoResponseMs) noResponse.push_back(s);
    ASSERT_EQ(noResponse.size(), 1u);
    EXPECT_EQ(noResponse[0].corner, QColor(192, 192, 192));
    EXPECT_EQ(noResponse[0].arrow, "No response");
    EXPECT_FALSE(noResponse[0].doors);
    EXPECT_EQ(form()->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(column(12), (QStringList{"1", "3", "2", "2"}));
    EXPECT_EQ(column(16), (QStringList{"5000", "5000", "5000", "5000"}));
}

TEST_F(GambleFormTest, MarkersReachTheSerialPortInOrderAtTheirMoments) {
    Pty pty;
    ASSERT_FALSE(pty.path().isEmpty());
    setSetting(QStringLiteral("markers/serialDeviceTemplate"), pty.path());
    addGamble("GAMBLE", {"1,x,1,2,y", "2,x,1,1,y"}, {{"FMRI", "1"}, {"EEG", "1"}});
    ASSERT_TRUE(launch("GAMBLE", "gambleForm"));
    EXPECT_EQ(pty.read(1, 100), QByteArray()); // nothing before Start
    click(form()->startBTN);
    EXPECT_EQ(pty.read(3), "122"); // fixation, before the first trial, doors
    runFor(3999);
    EXPECT_EQ(pty.read(1, 100), QByteArray()); // nothing while the doors wait
    key(Qt::Key_Left, 0);
    EXPECT_EQ(pty.read(4), "5312"); // choice, win, fixation, next doors
    runFor(4000);                   // time-out
    EXPECT_EQ(pty.read(3), "541");  // choice, loss, fixation
    EXPECT_EQ(pty.read(1, 100), QByteArray());
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
}

// The export of gambling runs, decoded and analysed: lines of the experiment
// "GAMBLE" with five-field trial lines land in the doors table, because the
// analysis looks for the name in field 14. Longer trial lines and the scanner
// experiment's name fall through to the general table.
TEST_F(GambleFormTest, ExportedRunsAreAnalysedIntoTheDoorsTable) {
    const struct {
        const char *name;
        QStringList trials;
    } runs[] = {{"GAMBLE", {"1,x,1,2,y", "2,x,1,1,y", "3,x,2,1,y"}},
                {"GAMBLEL", {"1,x,1,2,y,z", "2,x,1,1,y,z"}},
                {"GAMBFMRI", {"1,x,1,2,y"}}};
    for (const auto &r : runs) {
        addGamble(r.name, r.trials, {{"FMRI", "1"}});
        Thanks->hide();
        ASSERT_TRUE(launch(r.name, "gambleForm"));
        click(form()->startBTN);
        for (int i = 0; i < r.trials.size(); ++i)
            key(Qt::Key_Left, 400);
        ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks)) << r.name;
    }
    const cdat::WrittenExport written =
        cdat::exportStudy(hub::readStudyExport(DBform->study()), "12345678", "ABC",
                          QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)), home.path());
    ASSERT_TRUE(written.ok()) << written.error.toStdString();
    QDir().mkpath(home.file("out"));
    analysis::AnalysisOptions o;
    o.outputDir = home.file("out");
    analysis::AnalysisCore core(o);
    EXPECT_EQ(core.analyze({written.path}), 0);
    const QStringList doors =
        QString::fromUtf8(core.text(analysis::Kind::Doors).text).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(doors.size(), 3);
    for (const QString &l : doors) {
        EXPECT_EQ(l.split(',').size(), 19); // 15 values, the trial line's five fields among them
        EXPECT_EQ(l.split(',')[14], "GAMBLE");
    }
    const QString rest = QString::fromUtf8(core.text(analysis::Kind::Assess).text);
    EXPECT_EQ(rest.count("GAMBLEL"), 2);
    EXPECT_EQ(rest.count("GAMBFMRI"), 1);
}

// Closing mid-run keeps the played trials, stops the time limit and leads to the
// thanks form; the form shows its start screen again. F10 shows the debug text
// only in developer mode.
TEST_F(GambleFormTest, ClosingMidRunKeepsTrialsAndRestoresTheStartScreen) {
    addGamble("GAMBLE", kTenTrials, {{"FMRI", "1"}});
    ASSERT_TRUE(launch("GAMBLE", "gambleForm"));
    click(form()->startBTN);
    key(Qt::Key_F10, 10, Qt::NoModifier, form());
    EXPECT_FALSE(form()->debugL->isVisible());
    vesk::setDeveloperMode(true);
    key(Qt::Key_Right, 400, Qt::NoModifier, form());
    key(Qt::Key_F10, 10, Qt::NoModifier, form());
    EXPECT_TRUE(form()->debugL->isVisible());
    EXPECT_TRUE(form()->debugL->text().endsWith("Resp : 2 Response from participant"));
    vesk::setDeveloperMode(false);
    ASSERT_TRUE(form()->Timer1->isActive());
    form()->close();
    EXPECT_FALSE(form()->Timer1->isActive());
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    EXPECT_EQ(trialLines().size(), 1);
    EXPECT_TRUE(runField("edate").isNull());
    runFor(10000); // no time limit fires after the close
    EXPECT_EQ(trialLines().size(), 1);
    Thanks->hide();
    ASSERT_TRUE(launch("GAMBLE", "gambleForm"));
    EXPECT_TRUE(form()->startBTN->isVisible());
    EXPECT_TRUE(form()->instMemo->isVisible());
    EXPECT_FALSE(form()->Image1->isVisible());
    EXPECT_FALSE(form()->arrowL->isVisible());
}
