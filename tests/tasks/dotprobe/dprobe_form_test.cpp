// Dot probe form end to end from the hub's launch in virtual time: trial lines,
// the summary row, LabJack markers with their times, key and joystick input, the
// experimenter's access, closing mid-run, and the export analysed afterwards.
#include "analysis/analysiscore.h"
#include "app/dialogs.h"
#include "app/rng.h"
#include "app/settings.h"
#include "curriculum/cdatexport.h"
#include "curriculum/hublogic.h"
#include "curriculum/lessons.h"
#include "curriculum/studyexport.h"
#include "curriculum/thanks.h"
#include "data/dbform.h"
#include "markers/labjackud.h"
#include "markers/taskmarkers.h"
#include "support/taskfixture.h"
#include "tasks/attention/posform.h"
#include "tasks/dotprobe/dprobeform.h"

#include <QDate>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace vesk;

namespace {

// Column i of every trial line; a short line yields an empty string.
QStringList field(const QStringList &lines, int i) {
    QStringList out;
    for (const QString &l : lines)
        out << l.split(',').value(i);
    return out;
}

// LabJack markers as the simulated U3 saw them: the lines each value raises,
// learnt by sending every value once, then the run's rises decoded to values.
class U3Markers {
  public:
    // Learns the marker code: with LabJack set to simulated, each value from 1 to 17 is sent on a
    // cleared log, and the lines it raises are stored as its pattern. The final clear leaves an
    // empty log for the run under test.
    U3Markers() {
        setSetting(QStringLiteral("markers/labjack"), QStringLiteral("simulated"));
        auto &u3 = labjack::simulatedU3();
        const markers::TaskMarkers m(3);
        m.start();
        for (int v = 1; v <= 17; ++v) {
            u3.clearEvents();
            m.send(v);
            // Takes the earliest group of risen lines as the value's pattern. Two values raising
            // the same set would overwrite each other.
            patterns_[rises().begin()->second] = v;
        }
        u3.clearEvents();
    }
    // (time in ms, value) of every marker since the last clear.
    std::vector<std::pair<double, int>> values() const {
        std::vector<std::pair<double, int>> out;
        for (const auto &[us, lines] : rises()) {
            const auto it = patterns_.find(lines);
            out.emplace_back(us / 1000.0, it == patterns_.end() ? -1 : it->second);
        }
        return out;
    }

  private:
    // Groups the lines that rose by timestamp. Negative channels are excluded; the stimulation
    // test reads them as DAC events. std::map keeps the groups in time order.
    static std::map<double, std::set<long>> rises() {
        std::map<double, std::set<long>> byTime;
        for (const auto &e : labjack::simulatedU3().events())
            if (e.channel >= 0 && e.level > 0) byTime[e.us].insert(e.channel);
        return byTime;
    }
    std::map<std::set<long>, int> patterns_;
};

class DprobeFormTest : public test::TaskTest {
  protected:
    // The seed is pinned after the base set-up and released before the base tear-down, mirroring
    // the order.
    void SetUp() override {
        TaskTest::SetUp();
        pinSeed(5);
    }
    void TearDown() override {
        unpinSeed();
        TaskTest::TearDown();
    }
    TDPROBEform *form() { return TaskTest::form<TDPROBEform>("DPROBEform"); }
    // Defaults for a dot-probe definition: randomize 0 keeps the list order, so fields can be
    // checked trial by trial. Extra columns replace the defaults of the same name.
    void addDp(const QString &name, const QString &trials, QMap<QString, QString> extra = {}) {
        QMap<QString, QString> c{{"trials", trials},
                                 {"FixD", "200"},
                                 {"PrimeD", "300"},
                                 {"randomize", "0"},
                                 {"inst", "Look at the faces"},
                                 {"alevelchange", "2"}};
        for (auto it = extra.begin(); it != extra.end(); ++it)
            c.insert(it.key(), it.value());
        addDefinition(name, c);
    }
    // Launches through the hub, checks the dot-probe form is the one showing, then presses Start.
    void start(const QString &name) {
        ASSERT_TRUE(launch(name, "DPROBEform"));
        ASSERT_EQ(visibleForm(), form());
        click(form()->startb);
    }
    std::unique_ptr<db::Dataset> summaries() { return openTable(QStringLiteral("dpsummary")); }
    // Reads the last dpsummary record, which the tests treat as the newest run.
    QString summaryField(const QString &column) {
        auto t = summaries();
        t->last();
        return t->fieldByName(column).asString();
    }
    // A pair of every type: threat above (3), below (4), neutral (2), other (5).
    const QString fourTypes =
        "ANG1,NEU1,1,2,3,50,1\nNEU1,ANG1,2,1,4,50,1\nNEU1,NEU2,1,1,2,50,1\nX,Y,2,2,5,50,1\n";
};

} // namespace

TEST_F(DprobeFormTest, RunsEveryPairTypeWithLabJackMarkersToTheSummaryAndThanks) {
    U3Markers u3;
    addDp("DPTRAIN", fourTypes, {{"EEG", "3"}});
    start("DPTRAIN");
    EXPECT_EQ(runCount(), 1);
    EXPECT_TRUE(form()->DPROBEN->isVisible());
    EXPECT_FALSE(form()->Memo1->isVisible());

    // 10 ms after the probe is under the floor, so trial 0 stays open. The next press lands at 20
    // ms: correct, but not inside the good window.
    press(form()->DPROBEN, Qt::RightButton, 10); // under the 20 ms floor: ignored
    EXPECT_EQ(form()->engine()->pi(), 0);
    press(form()->DPROBEN, Qt::RightButton, 10);   // 20 ms after the probe: counted, correct, not good
    press(form()->DPROBEN, Qt::LeftButton, 450);   // correct, good (threat below, probe top)
    press(form()->DPROBEN, Qt::LeftButton, 2000);  // wrong letter
    press(form()->DPROBEN, Qt::MiddleButton, 600); // another button: code 0, never correct

    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    const QStringList lines = trialLines();
    ASSERT_EQ(lines.size(), 4);
    for (const QString &l : lines)
        EXPECT_EQ(l.split(',').size(), 20) << l.toStdString();
    EXPECT_EQ(hubMemo(), lines);
    EXPECT_EQ(field(lines, 7), (QStringList{"3", "4", "2", "5"}));
    EXPECT_EQ(field(lines, 12), (QStringList{"2", "1", "1", "0"}));
    EXPECT_EQ(field(lines, 14), (QStringList{"20", "450", "2000", "600"}));
    EXPECT_EQ(field(lines, 15), QStringList(4, "DPTRAIN"));
    EXPECT_EQ(field(lines, 2), QStringList(4, "12345678"));

    auto t = summaries();
    ASSERT_EQ(t->recordCount(), 1);
    // Accuracy counts correct trials, 2 of 4, while totcorrect counts good trials only; the single
    // good one, 450 ms, fills Nndt and ndt.
    EXPECT_EQ(summaryField("accuracy").toDouble(), 0.5);
    EXPECT_EQ(summaryField("totn"), "4");
    EXPECT_EQ(summaryField("totcorrect"), "1");
    EXPECT_EQ(summaryField("Nndt"), "1");
    EXPECT_EQ(summaryField("ndt"), "450");
    EXPECT_EQ(summaryField("name"), "DPROBEform");
    EXPECT_EQ(summaryField("session"), "1");
    EXPECT_EQ(lessons->AccuracyL->text(), "50.00");

    // Markers: fixation, pair, probe and response per trial, each at its moment.
    const auto m = u3.values();
    QStringList values;
    for (const auto &[at, v] : m)
        values << QString::number(v);
    // Per trial: fixation 2, pair, probe, response. The middle-button response of the last trial
    // repeats the previous value, 12.
    EXPECT_EQ(values.join(' '), "2 6 10 14 2 7 11 13 2 3 9 13 2 16 12 12");
    ASSERT_EQ(m.size(), 16u);
    // Each LabJack marker is a pulse of the marker form's toggle time (5 ms) that
    // the task waits for. Fixation -> pair: two FixD waits; pair -> probe: PrimeD
    // + soa; probe -> response: the pulse, then the reaction time.
    const double pulse = 5;
    // Fixation to pair is two FixD waits, 2 * 200 = 400, plus the 5 ms pulse. Pair to probe is
    // PrimeD 300 + soa 50 = 350, plus the pulse.
    EXPECT_NEAR(m[1].first - m[0].first, 400 + pulse, 0.01);
    EXPECT_NEAR(m[2].first - m[1].first, 350 + pulse, 0.01);
    EXPECT_NEAR(m[7].first - m[6].first, pulse + 450, 0.01);
}

TEST_F(DprobeFormTest, KeysAnswerAndKeyThreeNeverRestartsARun) {
    // InputDev 0 takes keys. Key 3 starts a run only when none is running, so the second press
    // leaves the run count at 1.
    addDp("DPTRAINN", fourTypes, {{"InputDev", "0"}});
    ASSERT_TRUE(launch("DPTRAINN", "DPROBEform"));
    key(Qt::Key_3); // starts
    EXPECT_EQ(runCount(), 1);
    key(Qt::Key_2, 300);
    key(Qt::Key_3, 100); // already running: nothing
    EXPECT_EQ(runCount(), 1);
    EXPECT_EQ(form()->engine()->pi(), 1);
    keypad(Qt::Key_1, 300);
    keypad(Qt::Key_7, 300);
    key(Qt::Key_1, 300);
    // Key 2 and keypad 7 answer with code 2; keypad 1 and key 1 answer with code 1.
    EXPECT_EQ(field(trialLines(), 12), (QStringList{"2", "1", "2", "1"}));
    EXPECT_EQ(runCount(), 1);
}

TEST_F(DprobeFormTest, ClosingSavesASummaryOnlyAfterTrialsWerePlayed) {
    addDp("DPTRAIN", fourTypes);
    ASSERT_TRUE(launch("DPTRAIN", "DPROBEform"));
    // Closing before Start stores no summary and counts no run.
    form()->close(); // before Start: nothing stored
    EXPECT_EQ(summaries()->recordCount(), 0);
    EXPECT_EQ(runCount(), 0);

    start("DPTRAIN");
    press(form()->DPROBEN, Qt::RightButton, 400); // correct
    press(form()->DPROBEN, Qt::RightButton, 400); // wrong
    // Closing mid-run saves a summary over the two trials played, accuracy 1/2, and moves on to
    // the thank-you screen.
    form()->close();
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    EXPECT_EQ(trialLines().size(), 2);
    ASSERT_EQ(summaries()->recordCount(), 1);
    EXPECT_EQ(summaryField("accuracy").toDouble(), 0.5); // a proportion of the trials played
    EXPECT_EQ(summaryField("totn"), "2");
}

TEST_F(DprobeFormTest, TheLevelStaysWithItsParticipant) {
    addDp("DPTRAIN", "a,b,1,1,2,0,1\na,b,1,1,2,0,1\n");
    test::Participant first;
    first.sid = 11112222; // no level from an earlier run of this program session
    signIn(first);
    const auto play = [&] {
        start("DPTRAIN");
        press(form()->DPROBEN, Qt::RightButton, 400);
        press(form()->DPROBEN, Qt::RightButton, 400);
    };
    // Two good trials with alevelchange 2 raise the level by one per play: 0 to 1, then 1 to 2. A
    // new participant starts again from 0.
    play(); // two good trials with alevelchange 2: level 1
    EXPECT_EQ(summaryField("level"), "1");
    play(); // the same participant goes on from level 1
    EXPECT_EQ(summaryField("level"), "2");
    test::Participant other;
    other.sid = 87654321;
    signIn(other);
    play(); // another participant starts at 0
    EXPECT_EQ(summaryField("level"), "1");
}

TEST_F(DprobeFormTest, ABreakBoxHeldOpenLetsNoPollAnswerOrTimeOut) {
    addDp("DPTRAIN", "a,b,1,1,2,0,1\na,b,1,1,2,0,1\n", {{"break", "1"}, {"framewidth", "1500"}});
    int boxes = 0;
    // Stands in for the break box: while it is open, the clock runs five seconds. With framewidth
    // 1500, a live poll would time out the second trial in that time, so one trial line afterwards
    // proves the poll was paused.
    const ui::Responder previous = ui::setResponder([&](const ui::Request &r) {
        if (r.text.startsWith("Please take a break")) {
            ++boxes;
            clock->runFor(5000); // the participant rests five seconds with the box open
        }
        return ui::Answer::ok();
    });
    start("DPTRAIN");
    press(form()->DPROBEN, Qt::RightButton, 400);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(trialLines().size(), 1); // no timeout fired behind the box
    press(form()->DPROBEN, Qt::RightButton, 300);
    EXPECT_EQ(field(trialLines(), 12), (QStringList{"2", "2"}));
    ui::setResponder(previous);
}

TEST_F(DprobeFormTest, ScannerPacedTrialsTimeOutOnTheirOwn) {
    addDp("TMSDPSP", "a,b,1,1,2,0,1\na,b,2,2,2,0,1\n", {{"framewidth", "3500"}});
    start("TMSDPSP");
    // 20 s covers both 3500 ms frames and their timeouts, so both trials log code 9 and the run
    // reaches the thank-you screen.
    runFor(20000); // nobody answers
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    const QStringList lines = trialLines();
    EXPECT_EQ(field(lines, 12), (QStringList{"9", "9"}));
    EXPECT_GE(field(lines, 19)[1].toInt(), 3500);
}

TEST_F(DprobeFormTest, AMissingJoystickIsReportedOnceNotAtEveryTick) {
    addDp("DPAATR", fourTypes,
          {{"whatisit", "6"}, {"InputDev", "0"}, {"widepic", "300"}, {"heightpic", "200"}});
    start("DPAATR");
    EXPECT_FALSE(form()->DPROBEN->isVisible());
    // With no joystick, every poll fails, yet only one dialog may appear; its text must be one of
    // the two joystick error texts.
    runFor(6000); // over a thousand polls, all failing, and timeouts meanwhile
    ASSERT_EQ(dialogs.log().size(), 1u) << dialogs.texts().join("|").toStdString();
    const QString text = dialogs.log()[0].text;
    EXPECT_TRUE(text == dprobe::joystickErrorText(dprobe::kJoyNotPresent) ||
                text == dprobe::joystickErrorText(dprobe::kJoyBadDevice))
        << text.toStdString();
    EXPECT_EQ(field(trialLines(), 12).mid(0, 2), (QStringList{"9", "9"}));
    form()->close();
}

TEST_F(DprobeFormTest, AVirtualJoystickButtonHeldAnswersEveryTrial) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    // Virtual controller with 2 axes, 8 buttons and no hats. Button indices are zero-based, so
    // index 7 is button 8.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 8, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick *stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);
    addDp("DPAAPRAC", fourTypes, {{"whatisit", "6"}, {"InputDev", "0"}});
    start("DPAAPRAC");
    SDL_JoystickSetVirtualButton(stick, 7, 1); // button 8: "F", answered once 20 ms have passed
    // 30 ms of the held button passes the 20 ms floor once, so trial 1 gets code 2. The held
    // button at index 5 then answers the other three trials with code 1.
    runFor(30);
    SDL_JoystickSetVirtualButton(stick, 7, 0);
    SDL_JoystickSetVirtualButton(stick, 5, 1); // button 6, held: "E" for every later trial
    runFor(8000);
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    const QStringList lines = trialLines();
    EXPECT_EQ(field(lines, 12), (QStringList{"2", "1", "1", "1"}));
    EXPECT_EQ(field(lines, 14), QStringList(4, "20"));
    EXPECT_TRUE(dialogs.texts().filter("joystick", Qt::CaseInsensitive).isEmpty());
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

TEST_F(DprobeFormTest, ExperimenterAccessNeedsTheKeyedStaffNumber) {
    addDp("DPTRAIN", fourTypes);
    ASSERT_TRUE(launch("DPTRAIN", "DPROBEform"));
    const QString number = QString::number(TPosform::staffNumber(1, QDate::currentDate()));
    const int n = number.toInt();
    struct Case {
        QString typed;
        bool admitted;
    } cases[] = {{"99", false}, {QString::number(n < 9999 ? n + 1 : n - 1), false}, {number, true}};
    for (const Case &c : cases) {
        // The dialog log is cleared for each attempt, so the prompt is always entry 0 and the
        // verdict entry 1.
        dialogs.clear();
        dialogs.push(ui::Answer::withText(c.typed));
        key(Qt::Key_F10);
        ASSERT_GE(dialogs.log().size(), 2u);
        EXPECT_EQ(dialogs.log()[0].title, "Please enter the number for experimenter");
        EXPECT_EQ(dialogs.log()[1].text,
                  c.admitted ? "Correct code, welcome Experimenter"
                             : "Incorrect code, click participant to try again or to continue");
        EXPECT_EQ(form()->inputwordspanel->isVisible(), c.admitted) << c.typed.toStdString();
        EXPECT_EQ(form()->debuglabel->isVisible(), c.admitted);
    }
    QTabWidget *panel = form()->inputwordspanel;
    EXPECT_TRUE(panel->isTabVisible(panel->indexOf(form()->gamesPage)));
    EXPECT_TRUE(panel->isTabVisible(panel->indexOf(form()->settingsPage)));
}

TEST_F(DprobeFormTest, WordEntryShowsOnlyTheWordsPageAndIdiographicWordsBecomeTheTrials) {
    addDp("IDEODP2", "ignored,list,1,1,2,0,1\n", {{"whatisit", "3"}});
    hub::LaunchRequest r;
    r.definition = "IDEODP2";
    r.form = "DPROBEform";
    // A word-entry launch shows the panel at once, with only the words page visible.
    r.wordEntry = true;
    lessons->show();
    ASSERT_TRUE(hub::launchByName(r, lessons));
    QTabWidget *panel = form()->inputwordspanel;
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(panel->isTabVisible(panel->indexOf(form()->wordsPage)));
    EXPECT_FALSE(panel->isTabVisible(panel->indexOf(form()->gamesPage)));
    EXPECT_FALSE(panel->isTabVisible(panel->indexOf(form()->settingsPage)));

    {
        // Adds a regs row for participant 12345678, the id the trial lines carry, so Save has a
        // row to write the words into.
        auto regs = openTable(QStringLiteral("regs"));
        ASSERT_TRUE(regs->append());
        regs->fieldByName("sid").setInteger(12345678);
        regs->fieldByName("sida").setString("ABC");
        ASSERT_TRUE(regs->post());
    }
    const QString words = "<b>fear</b>,calm,1,1,3,0,1\nsafe,harm,2,2,4,0,1\n";
    form()->Memo6->setPlainText(words);
    // Save stores the memo text in dp and sets dphave to 1. On Start the saved words replace the
    // definition's list.
    click(form()->wordsbtnGItems1); // "Save": stored in the participant's row, panel hidden
    EXPECT_FALSE(panel->isVisible());
    auto regs = openTable(QStringLiteral("regs"));
    ASSERT_TRUE(regs->locate("sid", 12345678));
    EXPECT_EQ(regs->fieldByName("dp").asString(), words);
    EXPECT_EQ(regs->fieldByName("dphave").asInteger(), 1);
    click(form()->startb);
    EXPECT_EQ(form()->Label1->text(), "<b>fear</b>");
    // Label1 uses plain text, so markup in a word is shown literally.
    EXPECT_EQ(form()->Label1->textFormat(), Qt::PlainText);
    press(form()->DPROBEN, Qt::RightButton, 400);
    press(form()->DPROBEN, Qt::LeftButton, 400);
    EXPECT_EQ(field(trialLines(), 8), (QStringList{"<b>fear</b>", "safe"}));
}

TEST_F(DprobeFormTest, ABadTrialListStartsNothing) {
    addDp("DPTRAIN", "a,b,1,1,2,0,1\na,b,1,1,2,soon,1\n");
    start("DPTRAIN");
    ASSERT_EQ(dialogs.log().size(), 1u);
    EXPECT_TRUE(dialogs.log()[0].text.contains("line 2, field 6")) << dialogs.log()[0].text.toStdString();
    EXPECT_EQ(runCount(), 0);
    EXPECT_TRUE(form()->startb->isVisible());
}

TEST_F(DprobeFormTest, StimulationPulsesTheDacBeforeEachPair) {
    setSetting(QStringLiteral("markers/labjack"), QStringLiteral("simulated"));
    labjack::simulatedU3().clearEvents();
    // DoubleS 2 with stimulation levels 1 and 2 in the last field of the two trials.
    addDp("TMSDPSPA", "a,b,1,1,2,0,1\na,b,1,1,2,0,2\n", {{"DoubleS", "2"}});
    start("TMSDPSPA");
    EXPECT_EQ(form()->DPROBEN->text(), "E (1)    F(7)");
    press(form()->DPROBEN, Qt::RightButton, 300);
    QStringList dac;
    // DAC writes are the events with negative channels; their levels are collected in order.
    for (const auto &e : labjack::simulatedU3().events())
        if (e.channel < 0) dac << QString::number(e.level);
    // per trial: DAC 0 to 4 V, then back to 0 V through a fresh open (whose pin
    // reset already lowers it), then line 4 low (level 1) or high (level 2)
    EXPECT_EQ(dac.join(' '), "4 0 0 4 0 0");
    EXPECT_EQ(labjack::simulatedU3().level(4), 1);
    EXPECT_FALSE(form()->errorMemo->isVisible());
}

TEST_F(DprobeFormTest, ExportedRunsAreAnalysedIntoTheDotProbeTable) {
    addDp("DPTRAIN", fourTypes);
    start("DPTRAIN");
    // The right button answers trial 1 and the left answers the rest; three of four are correct,
    // which gives the 75 in the export.
    for (Qt::MouseButton b : {Qt::RightButton, Qt::LeftButton, Qt::LeftButton, Qt::LeftButton})
        press(form()->DPROBEN, b, 500);
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));

    const cdat::ExportData data = hub::readStudyExport(DBform->study());
    const QString inner = cdat::buildInnerText(data, cdat::lineKey());
    EXPECT_TRUE(inner.contains(",dpsummary,")) << inner.left(400).toStdString();
    analysis::AnalysisCore core;
    core.parseText(QStringLiteral("12345678ABC_13-12-26_10_00_00.cdat"), inner);
    // The analysis reads four face trial lines; facesSummary has a header row and one participant
    // row.
    EXPECT_EQ(core.text(analysis::Kind::Faces).lines, 4);
    ASSERT_EQ(core.facesSummary().size(), 2) << core.facesSummary().join("|").toStdString();
    const QStringList row = core.facesSummary()[1].split(',');
    EXPECT_EQ(row[1], "12345678");
    EXPECT_EQ(row[3], "4");  // trials
    EXPECT_EQ(row[5], "75"); // accuracy in percent: 3 of 4
}

TEST_F(DprobeFormTest, ASavedGameContinuesWithItsStatistics) {
    addDp("DPTRAIN", "a,b,1,1,2,0,1\na,b,2,2,3,0,1\n");
    test::Participant p;
    p.sid = 33334444;
    signIn(p);
    start("DPTRAIN");
    press(form()->DPROBEN, Qt::RightButton, 400);
    // Trial 1 gives Nnt 400, trial 2 Dnb 600. After the saved game continues with 500 and 500, Nnt
    // is (400 + 500) / 2 = 450 and Dnb is (600 + 500) / 2 = 550.
    press(form()->DPROBEN, Qt::LeftButton, 600);
    ASSERT_EQ(summaries()->recordCount(), 1);

    ASSERT_TRUE(launch("DPTRAIN", "DPROBEform"));
    dialogs.push(ui::Answer::withText(QString::number(TPosform::staffNumber(1, QDate::currentDate()))));
    key(Qt::Key_F10);
    ASSERT_TRUE(form()->inputwordspanel->isVisible());
    ASSERT_EQ(form()->DBGrid1->rowCount(), 1); // this participant's saved games only
    // Double-clicking the saved game hides the panel and continues the run with that game's
    // statistics.
    form()->DBGrid1DblClick(0);
    EXPECT_FALSE(form()->inputwordspanel->isVisible());
    press(form()->DPROBEN, Qt::RightButton, 500);
    press(form()->DPROBEN, Qt::LeftButton, 500);
    ASSERT_EQ(summaries()->recordCount(), 2);
    EXPECT_EQ(summaryField("totn"), "4");
    EXPECT_EQ(summaryField("totcorrect"), "4");
    EXPECT_EQ(summaryField("Nnnt"), "2");
    EXPECT_EQ(summaryField("nnt"), "450");
    EXPECT_EQ(summaryField("Ndnb"), "2");
    EXPECT_EQ(summaryField("dnb"), "550");
}

TEST_F(DprobeFormTest, TheDirectionChoiceRewritesTheDefinitionAndSideModesRunFullScreen) {
    addDp("DPNIMA", "L,R,1,1,2,0,1\n", {{"whatisit", "0"}});
    ASSERT_TRUE(launch("DPNIMA", "DPROBEform"));
    // Choice 2 writes whatisit 6, framewidth 3500, fixt 500 and InputDev 0 into the EXP row, and
    // asks for a restart.
    form()->direction_rgClick(2); // "Horizantal (N2pc) with joystick"
    EXPECT_EQ(dialogs.texts().filter("Please restart vesk to make the changes take effect").size(), 1);
    auto exp = openTable(QStringLiteral("EXP"));
    ASSERT_TRUE(exp->locate(QStringLiteral("name"), QStringLiteral("DPNIMA")));
    EXPECT_EQ(exp->fieldByName("whatisit").asString(), "6");
    EXPECT_EQ(exp->fieldByName("framewidth").asString(), "3500");
    EXPECT_EQ(exp->fieldByName("fixt").asString(), "500");
    EXPECT_EQ(exp->fieldByName("InputDev").asString(), "0");

    // Choice 1 leaves InputDev unchanged. The full-screen, frameless layout applies at the next
    // showing and is undone when the run ends.
    form()->direction_rgClick(1); // mouse and keys: InputDev stays as it is
    form()->close();              // the new layout applies at the next showing
    ASSERT_TRUE(launch("DPNIMA", "DPROBEform"));
    EXPECT_TRUE(form()->isFullScreen());
    EXPECT_TRUE(form()->windowFlags() & Qt::FramelessWindowHint);
    click(form()->startb);
    key(Qt::Key_2, 300);
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    EXPECT_FALSE(form()->isFullScreen()); // always restored
    EXPECT_FALSE(form()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(field(trialLines(), 18), QStringList{"3500"});
}
