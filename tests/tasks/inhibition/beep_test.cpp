// Breathing, resting-state and oddball procedures: the oddball design, the
// engine's timed trace, and the form end to end from the hub's launch in virtual
// time, with markers on a pseudo-terminal and on the simulated LabJack U3, and the
// beep captured by the test player.
#include "app/forms.h"
#include "app/kelpounit.h"
#include "app/rng.h"
#include "app/settings.h"
#include "curriculum/thanks.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/dbform.h"
#include "data/demostudy.h"
#include "data/study.h"
#include "markers/labjackud.h"
#include "markers/radiogroup.h"
#include "support/pty.h"
#include "support/taskfixture.h"
#include "support/testhome.h"
#include "support/tracerecorder.h"
#include "tasks/inhibition/beepengine.h"
#include "tasks/inhibition/beepform.h"
#include "tasks/kit/resumestate.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

using namespace vesk;

namespace {

// Records each presenter call as a named event in the trace. The marker and wait events seen in
// the tests are not logged here. playBeep reports success, so the engine always carries on past
// the beep.
struct Rec : test::TraceRecorder<beep::Presenter> {
    void showLine(const QString &text) override { log("line", text); }
    void showFixation(bool on) override { log("fixation", on ? "on" : "off"); }
    void showButton(beep::Button b, bool on) override {
        // A button event's detail is its enum value followed by "+" when shown or "-" when hidden;
        // for example "11+".
        log("button", QString::number(static_cast<int>(b)) + (on ? "+" : "-"));
    }
    void showStimulus(const QString &text) override { log("stimulus", text); }
    void setResponseCaption(const QString &caption) override { log("caption", caption); }
    bool playBeep() override {
        log("beep", {});
        return true;
    }
};

// Builds a checked "REST" definition with the given EEG marker kind and PrimeD and MaskD values,
// both "0" unless given.
kit::Checked definition(const QString &eeg, const QString &primeD = "0", const QString &maskD = "0") {
    return kit::check(kit::TaskDefinition("REST", {{"EEG", eeg}, {"PrimeD", primeD}, {"MaskD", maskD}}),
                      beep::spec());
}

} // namespace

// The order: 151 values, the last never moved; "[]" rare in variant 1, "O" in 2.
TEST(BeepOddball, RareStimulusOn32TrialsAndNeverLast) {
    ScopedVirtualClock clock;
    for (uint32_t seed : {1u, 2u, 99u}) {
        for (int whichball : {1, 2}) {
            SCOPED_TRACE(seed * 10 + whichball);
            // Each seed gives a repeatable order, so a failing case can be replayed; unpinSeed
            // lets later tests draw freely again.
            pinSeed(seed);
            Rec rec;
            // The four strings are the identifying values that open every trial line, as
            // EngineTraceOfAWholeRun shows.
            beep::Engine engine(rec, {"1", "A", "1", "15.56"});
            engine.setDefinition(definition("0"));
            engine.oddballStart(whichball);
            ASSERT_EQ(engine.order().size(), 151u);
            EXPECT_EQ(engine.order().back(), 150);
            // A sorted copy equal to 0..150 proves the order is a permutation, with no value
            // repeated or lost.
            std::vector<int16_t> sorted = engine.order();
            std::sort(sorted.begin(), sorted.end());
            for (int i = 0; i < 151; ++i)
                ASSERT_EQ(sorted[static_cast<size_t>(i)], i);
            const QString rare = whichball == 1 ? "[]" : "O";
            int rares = 0;
            for (int16_t v : engine.order())
                rares += beep::stimulusFor(v, whichball) == rare;
            EXPECT_EQ(rares, 32);
            EXPECT_NE(beep::stimulusFor(engine.order().back(), whichball), rare);
            // rnum1 is drawn in the range 0 to 149 and is written into every trial line.
            EXPECT_GE(engine.rnum1(), 0);
            EXPECT_LT(engine.rnum1(), 150);
            unpinSeed();
        }
    }
}

TEST(BeepMedia, PlayedNameFollowsTheBytes) {
    // The WAV header is built with an explicit length so that its zero bytes are kept. The other
    // literals convert as C strings.
    const QByteArray wav = QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
    const struct {
        QByteArray bytes;
        const char *stored, *played;
    } cases[] = {
        {wav, "beep.mp4", "beep.wav"}, // a sound under a video name plays as a sound
        {wav, "beep-03.wav", "beep-03.wav"},
        {wav, "", "sound.wav"},
        {"OggS\0\0", "tone.avi", "tone.ogg"},
        {"ID3\x03", "tone.wmv", "tone.mp3"},
        {"\x00\x00\x00\x18"
         "ftypmp42",
         "clip.mp4", "clip.mp4"}, // unknown here: as stored
    };
    // The played name takes its extension from the bytes when they are recognised, and otherwise
    // keeps the stored name. An empty stored name becomes "sound.wav".
    for (const auto &c : cases)
        EXPECT_EQ(beep::playedName(c.bytes, c.stored), c.played) << c.stored;
}

// 151 answers: one line of twelve values each, the stimulus marker at the
// stimulus and the answer marker at the answer, reaction times from the stimulus
// offset, early answers and unnamed buttons ignored, then the hand-over.
TEST(BeepOddball, EngineTraceOfAWholeRun) {
    ScopedVirtualClock clock;
    pinSeed(5);
    Rec rec;
    // These four values reappear as fields 1 to 3 and 5 of each trial line.
    beep::Engine engine(rec, {"12", "ABC", "3", "15.56"});
    // EEG "1" sends stimulus markers 2 ("[]") or 5 ("O"), and answer markers 7 (left) or 9
    // (right).
    engine.setDefinition(definition("1"));
    engine.oddballStart(1);
    // First trial: caption, button, stimulus, marker, 100 ms, panel gone.
    QStringList first;
    for (const auto &e : rec.events)
        first << QStringLiteral("%1 %2=%3").arg(e.atMs).arg(e.what, e.detail);
    const QString s0 = beep::stimulusFor(engine.order()[0], 1);
    EXPECT_EQ(first, (QStringList{"0 button=10-", "0 caption=[]   or   O", "0 button=11+", "0 stimulus=" + s0,
                                  QString("0 marker=%1").arg(s0 == "[]" ? 2 : 5), "0 wait=100",
                                  "100 stimulus=", "100 wait=0"}));
    // The clock is at the stimulus offset (100 ms). 49.9 ms later is under the 50 ms floor, so the
    // answer is ignored. At 59.9 ms the middle and other buttons are ignored, and at exactly 60 ms
    // the left button is accepted, giving the first reaction time of 60.
    clock->advanceMs(49.9);
    EXPECT_FALSE(engine.answer(kit::MouseButton::Left)); // under 50 ms
    clock->advanceMs(10);
    EXPECT_FALSE(engine.answer(kit::MouseButton::Middle)); // not a named button
    EXPECT_FALSE(engine.answer(kit::MouseButton::Other));
    clock->advanceMs(0.1);
    EXPECT_TRUE(engine.answer(kit::MouseButton::Left)); // 60 ms after the offset
    for (int t = 1; t < 151; ++t) {
        // The engine's own 20 ms and 2,000 ms waits run on the virtual clock. Advancing 200 + t ms
        // after them gives trial t a reaction time of 200 + t; trials with t divisible by 3 are
        // answered with the right button.
        clock->advanceMs(200 + t);
        ASSERT_TRUE(engine.answer(t % 3 ? kit::MouseButton::Left : kit::MouseButton::Right)) << t;
    }
    // After the 151st answer there is no trial left, so a further answer is refused, and the
    // single finish is the hand-over.
    EXPECT_FALSE(engine.answer(kit::MouseButton::Left));
    EXPECT_EQ(rec.finishedCount, 1);
    ASSERT_EQ(rec.lines.size(), 151);

    // Field 4 must be a timestamp of two-digit day and month, four-digit year and a two-digit
    // time.
    const QRegularExpression date("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$");
    int rare = 0;
    for (int t = 0; t < 151; ++t) {
        const QStringList f = rec.lines[t].split(',');
        ASSERT_EQ(f.size(), 12) << rec.lines[t].toStdString();
        EXPECT_EQ(f.mid(0, 4), (QStringList{QString::number(t + 1), "12", "ABC", "3"}));
        EXPECT_TRUE(date.match(f[4]).hasMatch()) << f[4].toStdString();
        // Fields 5 to 11 are 15.56, the button (1 for left, 2 for right), rnum1, the reaction
        // time, the definition name, the variant and the order value. Trial 0 was the left answer
        // at 60 ms.
        const QStringList expected = {"15.56",
                                      t == 0 || t % 3 ? "1" : "2",
                                      QString::number(engine.rnum1()),
                                      QString::number(t == 0 ? 60 : 200 + t),
                                      "REST",
                                      "1",
                                      QString::number(engine.order()[static_cast<size_t>(t)])};
        EXPECT_EQ(f.mid(5), expected) << t;
        // Order values up to kRareLast are the rare stimulus, and a run holds exactly 32 of them.
        rare += f[11].toInt() <= beep::kRareLast;
    }
    EXPECT_EQ(rare, 32);
    EXPECT_EQ(rec.lines.last().split(',')[11], "150");

    // Markers alternate stimulus, answer; each answer marker comes at its answer.
    const auto markers = rec.only("marker");
    // Two markers per trial: 151 stimulus markers and 151 answer markers, strictly interleaved.
    ASSERT_EQ(markers.size(), 302u);
    for (int t = 0; t < 151; ++t) {
        const auto &s = markers[static_cast<size_t>(2 * t)];
        const auto &a = markers[static_cast<size_t>(2 * t + 1)];
        const bool square = beep::stimulusFor(engine.order()[static_cast<size_t>(t)], 1) == "[]";
        EXPECT_EQ(s.detail, square ? "2" : "5") << t;
        EXPECT_EQ(a.detail, t == 0 || t % 3 ? "7" : "9") << t;
        // The answer marker follows its stimulus marker by the stimulus time plus the reaction
        // time; for trial 0 that is kStimulusMs + 60.
        EXPECT_DOUBLE_EQ(a.atMs - s.atMs, beep::kStimulusMs + (t == 0 ? 60 : 200 + t)) << t;
        if (t > 0) { // 20 ms after the answer, then 2,000 ms to the next stimulus
            EXPECT_DOUBLE_EQ(s.atMs - markers[static_cast<size_t>(2 * t - 1)].atMs, 2020) << t;
        }
    }
    unpinSeed();
}

TEST(BeepResting, MarkersFrameThePeriodsOnlyWithAMarkerKind) {
    for (const char *eeg : {"1", "3", "0"}) {
        SCOPED_TRACE(eeg);
        ScopedVirtualClock clock;
        Rec rec;
        beep::Engine engine(rec, {"12", "ABC", "3", "15.56"});
        // PrimeD 2000 and MaskD 3000 are the lengths of the two periods.
        engine.setDefinition(definition(eeg, "2000", "3000"));
        engine.restStart();
        clock->advanceMs(500);
        engine.eyesOpen();
        clock->advanceMs(700);
        engine.eyesClosed();
        QStringList markers;
        for (const auto &e : rec.only("marker"))
            markers << QStringLiteral("%1@%2").arg(e.detail).arg(e.atMs);
        // Worked times: the eyes-open marker comes at 500. The 2,000 ms period and the 700 ms
        // before eyesClosed put the second marker at 500 + 2000 + 700 = 3200, and the 3,000 ms
        // period then ends at 6200. EEG "1" uses markers 2 and 3, EEG "3" uses 3 and 4, and EEG
        // "0" sends none.
        const QStringList expected = QString(eeg) == "0"   ? QStringList{}
                                     : QString(eeg) == "1" ? QStringList{"2@500", "3@3200"}
                                                           : QStringList{"3@500", "4@3200"};
        EXPECT_EQ(markers, expected);
        EXPECT_DOUBLE_EQ(rec.nowMs(), 6200); // the periods run with or without markers
        EXPECT_EQ(rec.only("line").back().detail, beep::kRestDoneLine);
    }
}

namespace {

using vesk::test::Pty;

// The LabJack pulses seen by the simulated U3: the lines raised by each pulse, as
// a number (line 8 = 1 ... line 15 = 128), with the time of its rise.
std::vector<std::pair<int, double>> pulses() {
    std::vector<std::pair<int, double>> out;
    int raised = 0;
    double at = 0;
    for (const auto &e : labjack::simulatedU3().events()) {
        if (e.channel < 8 || e.channel > 15) continue;
        if (e.level > 0) {
            if (!raised) at = e.us / 1000.0;
            raised |= 1 << (e.channel - 8);
        } else if (raised) {
            out.emplace_back(raised, at);
            raised = 0;
        }
    }
    return out;
}

class BeepFormTest : public test::TaskTest {
  protected:
    void SetUp() override {
        TaskTest::SetUp();
        // Records every wait of the beep form with its virtual start time. TearDown removes the
        // observer, so later tests do not call into a finished fixture.
        kit::TaskForm::waitObserver() = [this](kit::TaskForm &f, int ms) {
            if (&f == form()) waits.emplace_back(clock->nowMs(), ms);
        };
    }
    void TearDown() override {
        kit::TaskForm::waitObserver() = nullptr;
        TaskTest::TearDown();
    }
    TbeepForm *form() { return TaskTest::form<TbeepForm>("beepForm"); }
    void launchRest(const QString &eeg, const QString &primeD = "1000", const QString &maskD = "1000",
                    const QString &name = "REST") {
        // The definition is added to the study first, so the hub can launch the form by that name.
        addDefinition(name, {{"EEG", eeg}, {"PrimeD", primeD}, {"MaskD", maskD}});
        ASSERT_TRUE(launch(name, "beepForm"));
        ASSERT_EQ(visibleForm(), form());
    }
    // Items of the procedure group: 0 is breathing, 1 is resting state, 2 is Oddball_1 and 3 is
    // Oddball_2.
    void choose(int item) { form()->breathrestRgroup->button(item)->click(); }
    void storeSound(const QByteArray &bytes, const QString &name) {
        // Appends one row to veskmedia with the sound's bytes and stored name; posting must
        // succeed.
        auto media = openTable("veskmedia");
        ASSERT_TRUE(media->append());
        media->fieldByName("media").setBytes(bytes);
        media->fieldByName("filename").setString(name);
        ASSERT_TRUE(media->post());
    }
    std::vector<std::pair<double, int>> waits; // (virtual ms, length) of each wait of the form
};

} // namespace

TEST_F(BeepFormTest, OddballVariantsRunToTheHandOverWithTheirMarkers) {
    struct Case {
        int item; // 2: Oddball_1, 3: Oddball_2
        const char *eeg;
        const char *name;
    } cases[] = {{2, "1", "REST"}, {3, "3", "RESTLJ"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        Pty pty;
        ASSERT_FALSE(pty.path().isEmpty());
        setSetting(QStringLiteral("markers/serialDeviceTemplate"), pty.path());
        setSetting(QStringLiteral("markers/labjack"), QStringLiteral("simulated"));
        // Clearing the U3's events lets pulses() see only this run.
        labjack::simulatedU3().clearEvents();
        // Thanks is hidden so that its appearing later can only come from this run's hand-over.
        Thanks->hide();
        const int runs = runCount();
        launchRest(c.eeg, "1000", "1000", c.name);
        EXPECT_EQ(runCount(), runs + 1); // the showing's row
        choose(c.item);
        EXPECT_FALSE(form()->breathrestRgroup->isVisible());
        const double start = clock->nowMs();
        click(form()->oddballstartbutton);
        EXPECT_EQ(form()->XOButton->text(), c.item == 2 ? "[]   or   O" : "O   or   []");
        for (int t = 0; t < 151; ++t) {
            // The three presses per trial wait 30, 5 and 300 ms. Only the last press counts, and
            // together they make the 335 ms reaction time checked in field 8.
            press(form()->XOButton, Qt::LeftButton, 30); // under 50 ms: ignored
            press(form()->XOButton, Qt::MiddleButton, 5);
            press(form()->XOButton, t % 2 ? Qt::RightButton : Qt::LeftButton, 300);
        }
        ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
        const QStringList lines = trialLines();
        ASSERT_EQ(lines.size(), 151);
        // The hub's memo ends with exactly the run's trial lines.
        EXPECT_EQ(hubMemo().mid(hubMemo().size() - 151), lines);
        QList<int> values;
        for (const QString &l : lines) {
            const QStringList f = l.split(',');
            ASSERT_EQ(f.size(), 12);
            EXPECT_EQ(f[8], "335"); // reaction time from the stimulus offset
            EXPECT_EQ(f[10], QString::number(c.item - 1));
            values << f[11].toInt();
        }
        int rare = 0;
        for (int v : values)
            rare += v <= beep::kRareLast;
        EXPECT_EQ(rare, 32);
        EXPECT_EQ(values.last(), 150);

        // The stimulus marker, then the answer marker, per trial.
        QByteArray expectedText;
        std::vector<int> expectedPins;
        for (int t = 0; t < 151; ++t) {
            // The variant passed to stimulusFor is item - 1, matching field 10.
            const bool square = beep::stimulusFor(values[t], c.item - 1) == "[]";
            expectedText += square ? '2' : '5';
            expectedText += t % 2 ? '9' : '7';
            // LabJack values 3/4 ("[]"), 6/7 ("O"), 8 and 10 raise their binary pins.
            expectedPins.push_back(square ? (c.item == 2 ? 3 : 4) : (c.item == 2 ? 6 : 7));
            // Answer markers alternate, 8 for the left answer on even trials and 10 for the right
            // answer on odd ones.
            expectedPins.push_back(t % 2 ? 10 : 8);
        }
        if (QString(c.eeg) == "1") {
            // On the serial port each marker is a single character, 302 in all.
            EXPECT_EQ(pty.read(302), expectedText);
        } else {
            // A LabJack run writes nothing to the serial port; the read waits 100 ms to be sure.
            EXPECT_EQ(pty.read(1, 100), QByteArray());
            const auto seen = pulses();
            ASSERT_EQ(seen.size(), 302u);
            std::vector<int> pins;
            for (const auto &p : seen)
                pins.push_back(p.first);
            EXPECT_EQ(pins, expectedPins);
            // The first stimulus marker comes at Start, its answer at offset + 335 ms.
            EXPECT_NEAR(seen[0].second - start, 0, 0.001);
            // The second pulse is checked against the stimulus time plus the trial's presses,
            // within 10 ms.
            EXPECT_NEAR(seen[1].second - seen[0].second, 100 + 335 + 5, 10);
        }
        EXPECT_FALSE(runField("edate").isNull());
    }
}

// Only the oddball stores trials: a run left mid-oddball goes on at the oddball's
// Start, in its variant, without the procedures being offered again.
TEST_F(BeepFormTest, AContinuedOddballGoesOnAtItsStartInItsVariant) {
    // With resume set to "auto", the relaunch continues the open run instead of starting a new
    // row.
    setSetting(QLatin1String(kit::kResumeSetting), QStringLiteral("auto"));
    launchRest("0");
    choose(3); // Oddball_2: "O" is rare
    click(form()->oddballstartbutton);
    for (int t = 0; t < 5; ++t)
        press(form()->XOButton, t % 2 ? Qt::RightButton : Qt::LeftButton, 300);
    form()->close(); // the machine stops after five answers
    ASSERT_EQ(runCount(), 1);

    ASSERT_TRUE(launch("REST", "beepForm"));
    EXPECT_EQ(runCount(), 1); // the same row goes on
    EXPECT_FALSE(form()->breathrestRgroup->isVisible());
    ASSERT_TRUE(form()->oddballstartbutton->isVisible());
    click(form()->oddballstartbutton);
    EXPECT_EQ(form()->XOButton->text(), "O   or   []");
    // pi() counts the answered trials, so the resumed run starts at the sixth.
    EXPECT_EQ(form()->engine()->pi(), 5);
    for (int t = 5; t < 151; ++t)
        press(form()->XOButton, t % 2 ? Qt::RightButton : Qt::LeftButton, 300);
    ASSERT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
    EXPECT_FALSE(runField("edate").isNull());

    QStringList lines = trialLines();
    // The resumed part adds one "resumed," line at index 5. It is removed, so the 151 trial lines
    // can be checked as one continuous run.
    ASSERT_EQ(lines.size(), 152) << lines.mid(0, 7).join('|').toStdString();
    EXPECT_TRUE(lines[5].startsWith("resumed,")) << lines[5].toStdString();
    lines.removeAt(5);
    QSet<int> values;
    for (int t = 0; t < 151; ++t) {
        const QStringList f = lines[t].split(',');
        ASSERT_EQ(f.size(), 12) << lines[t].toStdString();
        EXPECT_EQ(f[0], QString::number(t + 1)); // numbered on
        // Answers alternated from the first trial, so the button field alternates 1, 2 across the
        // break too.
        EXPECT_EQ(f[6], t % 2 ? "2" : "1");
        EXPECT_EQ(f[10], "2");
        values << f[11].toInt();
    }
    // 151 distinct values show that the resumed part continued the same order instead of drawing a
    // new one.
    EXPECT_EQ(values.size(), 151); // every position of the one order once
}

TEST_F(BeepFormTest, RestingStateWaitsItsPeriodsBetweenItsMarkers) {
    Pty pty;
    setSetting(QStringLiteral("markers/serialDeviceTemplate"), pty.path());
    launchRest("1", "2000", "3000");
    choose(1);
    click(form()->startrestbtn);
    EXPECT_EQ(form()->lineL->text(), beep::kRestReadyLine);
    EXPECT_TRUE(form()->fixL->isVisible());
    // No marker is sent before the eyes-open click, even after 100 ms.
    EXPECT_EQ(pty.read(1, 100), QByteArray());
    click(form()->eyesopenbtn, 400);
    // The eyes-open click comes after 400 ms, and its handler then waits the 2,000 ms PrimeD
    // period. Subtracting that gives the time the first wait started.
    const double open = clock->nowMs() - 2000;
    EXPECT_EQ(pty.read(1), "2");
    EXPECT_EQ(form()->lineL->text(), beep::kCloseEyesLine);
    EXPECT_TRUE(form()->eyesclosedbtn->isVisible());
    click(form()->eyesclosedbtn, 600);
    EXPECT_EQ(pty.read(1), "3");
    // The second wait starts 2000 + 600 ms after the first, when the eyes-closed click comes, and
    // lasts the 3,000 ms MaskD.
    EXPECT_EQ(waits, (std::vector<std::pair<double, int>>{{open, 2000}, {open + 2600, 3000}}));
    EXPECT_TRUE(form()->breathrestRgroup->isVisible());
    // The procedure group is shown again with nothing chosen, so a procedure must be picked anew.
    EXPECT_EQ(form()->breathrestRgroup->ItemIndex(), -1);
    EXPECT_EQ(form()->lineL->text(), beep::kRestDoneLine);
    // Resting state stores no trial lines.
    EXPECT_EQ(trialLines().size(), 0);
    form()->close(); // the form is left through the thanks form
    EXPECT_EQ(visibleForm(), static_cast<QWidget *>(Thanks));
}

// The schedule's waits before each beep, and the beep played from the database's
// bytes in the background; a sound stored under a video name plays as a sound.
TEST_F(BeepFormTest, BreathingSchedulesWaitAndPlayTheStoredBeep) {
    QByteArray wav("RIFF\x24\x00\x00\x00WAVEfmt ", 16);
    wav += QByteArray(64, '\x01');
    // A WAV header with 64 bytes of data, stored under a video name, must play under the name
    // "beep.wav".
    storeSound(wav, "beep.mp4");
    struct Case {
        const char *start;
        std::vector<int> waits;
    } cases[] = {{"StartB", {3000, 85000, 35000, 65000, 120000}},
                 {"startbpost", {3000, 45000, 85000, 110000, 60000}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.start);
        waits.clear();
        media.played.clear();
        Thanks->hide();
        launchRest("0");
        choose(0);
        click(form()->pracbtn);
        EXPECT_EQ(form()->lineL->text(), beep::kBeepLine);
        EXPECT_TRUE(form()->StartB->isVisible() && form()->startbpost->isVisible());
        click(form()->findChild<QPushButton *>(c.start));
        EXPECT_FALSE(form()->pracbtn->isVisible());
        click(form()->Button1);
        click(form()->Button2);
        click(form()->Button3);
        std::vector<int> got;
        for (const auto &w : waits)
            got.push_back(w.second);
        EXPECT_EQ(got, c.waits);
        ASSERT_EQ(media.played.size(), 5u);
        // Every beep plays the stored bytes unchanged, in the background, with no video output.
        for (const kit::MediaItem &m : media.played) {
            EXPECT_EQ(m.bytes, wav);
            EXPECT_EQ(m.name, "beep.wav");
            EXPECT_EQ(m.mode, kit::PlayMode::Background);
            EXPECT_EQ(m.videoOutput, nullptr);
        }
        form()->close();
    }
    EXPECT_TRUE(dialogs.log().empty());
}

TEST_F(BeepFormTest, NoStoredSoundPlaysNothingAndSaysNothing) {
    // A row with no bytes counts as no stored sound.
    storeSound({}, "beep-03.wav");
    launchRest("0");
    choose(0);
    click(form()->pracbtn);
    EXPECT_TRUE(media.played.empty());
    EXPECT_TRUE(dialogs.log().empty());
    EXPECT_TRUE(form()->StartB->isVisible()); // the schedule goes on
}

// Load Media: a file becomes a "veskmedia" row; one that cannot be read or stored
// gives one message and leaves no row behind.
TEST_F(BeepFormTest, LoadMediaStoresTheFileOrSaysWhy) {
    launchRest("0");
    {
        QFile f(home.file("refused.wav"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF0000WAVEdata");
    }
    // The table refuses this one row when it is posted.
    ASSERT_TRUE(db.exec("CREATE TRIGGER refuse BEFORE INSERT ON veskmedia WHEN NEW.filename = 'refused.wav' "
                        "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    const QString good = home.file("tone.wav");
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF0000WAVEdata");
    }
    const struct {
        QString path;
        int rows;
        int messages;
    } cases[] = {{home.file("missing.wav"), 0, 1}, {home.file("refused.wav"), 0, 1}, {good, 1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        dialogs.clear();
        dialogs.push(ui::Answer::withText(c.path));
        form()->loadsoundbtnClick();
        EXPECT_EQ(openTable("veskmedia")->recordCount(), c.rows);
        // Each attempt opens one file dialog, plus any message; the form stays open in every case.
        EXPECT_EQ(static_cast<int>(dialogs.log().size()),
                  1 + c.messages); // the file dialog, then any message
        EXPECT_TRUE(form()->isVisible());
    }
    auto media = openTable("veskmedia");
    media->last();
    EXPECT_EQ(media->fieldByName("media").asBytes(), QByteArray("RIFF0000WAVEdata"));
    // Only the file's bare name is stored, not its full path.
    EXPECT_EQ(media->fieldByName("filename").asString(), "tone.wav");
}

// The demo study carries the beep as a tone of the program's own routine, and the
// "REST" definition that launches the form passes its check.
TEST(BeepDemo, DemoStudyStoresTheBeepAsAToneFile) {
    test::TempHome home;
    QString error;
    // The demo study is built in a temporary home from the demo assets and opened with the
    // program's database password.
    ASSERT_TRUE(db::createDemoStudy(home.path(), QStringLiteral(VESK_SOURCE_DIR "/assets/demo"), &error))
        << error.toStdString();
    db::Database study;
    study.setFileName(home.file(QLatin1String(db::kMainFile)));
    study.setPassword(db::databasePassword());
    ASSERT_TRUE(study.connect());
    const beep::StoredSound beepSound = beep::storedBeep(study);
    EXPECT_EQ(beepSound.name, beep::kBeepFile);
    EXPECT_EQ(beep::playedName(beepSound.bytes, beepSound.name), beep::kBeepFile);
    CreatePureSineTone(1000, 400, 0.5);
    // The stored beep is a 44-byte WAV header followed by 4 bytes for each sample of the program's
    // own tone routine.
    ASSERT_EQ(beepSound.bytes.size(), 44 + static_cast<qsizetype>(Samples.size()) * 4);
    int32_t tenth = 0;
    // Sample 10 is read at offset 44 + 40 and must match the routine's sample exactly.
    std::memcpy(&tenth, beepSound.bytes.constData() + 44 + 10 * 4, 4);
    EXPECT_EQ(tenth, Samples[10]);

    db::Dataset exp;
    exp.setDatabase(&study);
    exp.setTableName("EXP");
    ASSERT_TRUE(exp.open());
    ASSERT_TRUE(exp.locate("name", "REST"));
    QHash<QString, QString> columns;
    for (int i = 0; i < exp.fieldCount(); ++i)
        columns.insert(exp.fields(i).name(), exp.fields(i).asString());
    // The REST row's columns are gathered by name and checked against the form's spec, as a launch
    // would check them.
    const kit::Checked rest = kit::check(kit::TaskDefinition("REST", columns), beep::spec());
    EXPECT_TRUE(rest.ok()) << rest.message.toStdString();
}
