// The bench's LabJack tests, picture-and-marker chain, joystick poll and timing
// check, on the simulated U3 and SDL's virtual joystick, in virtual time.
#include "app/clock.h"
#include "app/dialogs.h"
#include "markerfixture.h"
#include "markers/joystickpoll.h"
#include "markers/labjackchains.h"
#include "markers/labjackud.h"
#include "markers/parport.h"
#include "markers/timingcheck.h"
#include "support/pty.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <SDL.h>
#include <chrono>
#include <cmath>
#include <thread>

namespace lj = vesk::labjack;
using namespace vesk::markers;
using vesk::test::Pty;

namespace {

// Fixture on the marker form with the simulated U3 as the LabJack, in virtual time, with fixed
// pilot values (inter-train 10 ms, duration 500 ms, lag 1000 ms, offset 0) that the expected log
// lines and timings below rely on.
class Bench : public vesk::test::MarkerFormTest {
  protected:
    void SetUp() override {
        MarkerFormTest::SetUp();
        vesk::setSetting(QStringLiteral("markers/labjack"), QStringLiteral("simulated"));
        // The simulated device keeps its events across tests, so they are cleared here and rises()
        // sees only this test's writes.
        lj::simulatedU3().clearEvents();
        form->intertrainLE->setText(QStringLiteral("10"));
        form->pilotDurationEdit->setText(QStringLiteral("500"));
        form->pilotLagEdit->setText(QStringLiteral("1000"));
        form->pilotOffsetEdit->setText(QStringLiteral("0"));
        form->pilotTimerRadio->setItemIndex(1);
        form->pilotRefreshRadio->setItemIndex(0);
        form->pilotMarkersRadio->setItemIndex(1);
        // Times in rises() are taken from here; a test resets t0 (and clears events) before each
        // part it times separately.
        t0 = clock->nowMs();
    }
    // Rising edges as (ms since the test began, channel).
    std::vector<std::pair<double, long>> rises() const {
        std::vector<std::pair<double, long>> out;
        for (const auto &e : lj::simulatedU3().events())
            if (e.channel >= 0 && e.level == 1) out.emplace_back(e.us / 1000.0 - t0, e.channel);
        return out;
    }
    // Virtual time makes the waits exact, which is why the expected times are compared to within
    // 1e-6 ms.
    vesk::ScopedVirtualClock clock;
    vesk::ui::ScriptedDialogs dialogs;
    double t0 = 0;
};

TEST_F(Bench, ChainOfMarkersSpacedByTheInterTrainTime) {
    struct Case {
        int item;
        int count;
    };
    // Chain item 0 sends no markers, item 1 sends 5 and item 2 sends 10.
    for (const Case c : {Case{0, 0}, Case{1, 5}, Case{2, 10}}) {
        SCOPED_TRACE(c.item);
        form->errormemo->clear();
        lj::simulatedU3().clearEvents();
        // Reset for each case so its rise times and elapsed time start from zero.
        t0 = clock->nowMs();
        form->TickTotaledit->setText(QStringLiteral("5"));
        form->chainRadio->setItemIndex(c.item);
        form->chainRadioClick();
        const QStringList lines = labjackLines();
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0], "====== Write a chaim of toggles ====== ");
        EXPECT_EQ(lines[1], "Write the value: 5 with inter Toggle duration of: 10");
        if (c.count == 0) {
            EXPECT_EQ(lines.size(), 2) << "item 0 sends nothing";
        }
        const auto r = rises();
        // Value 5 is binary 101, so each marker raises two lines, 8 and 10 (bits 0 and 2 plus an
        // offset of 8): two rises per marker.
        ASSERT_EQ(r.size(), static_cast<size_t>(2 * c.count)); // value 5: channels 8 and 10
        for (int i = 0; i < c.count; ++i) {
            // Each marker: 5 ms pulse, then 10 ms between markers.
            EXPECT_NEAR(r[2 * i].first, i * 15.0, 1e-6);
            EXPECT_EQ(r[2 * i].second, 8);
            EXPECT_EQ(r[2 * i + 1].second, 10);
        }
        EXPECT_NEAR(clock->nowMs() - t0, c.count * 15.0, 1e-6);
        EXPECT_EQ(form->TickTotaledit->text(), "5") << "the value is put back";
    }
}

TEST_F(Bench, PinBoxesByWriteMode) {
    // "Single bit on/off": the tick raises channel offset + k, the untick lowers it.
    form->PinBoxes[2]->click();
    EXPECT_EQ(lj::simulatedU3().level(10), 1);
    EXPECT_TRUE(labjackLines().contains("Setting pin 10 To high"));
    form->PinBoxes[2]->click();
    EXPECT_EQ(lj::simulatedU3().level(10), 0);
    EXPECT_TRUE(labjackLines().contains("Setting pin 10 To low"));
    // "Single bit Square (ms)": the tick is undone and the line pulses for the toggle time.
    form->writemoderadio->setItemIndex(TEEGform::SingleBitSquare);
    form->durationLedit->setText(QStringLiteral("7"));
    lj::simulatedU3().clearEvents();
    t0 = clock->nowMs();
    form->PinBoxes[0]->click();
    EXPECT_FALSE(form->PinBoxes[0]->isChecked());
    EXPECT_EQ(form->TickTotaledit->text(), "0");
    const auto &ev = lj::simulatedU3().events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].channel, 8);
    EXPECT_EQ(ev[1].level, 0);
    EXPECT_NEAR(ev[1].us - ev[0].us, 7000.0, 1e-3);
    // Other modes send nothing on a tick.
    form->writemoderadio->setItemIndex(TEEGform::AllPinsOnOff);
    lj::simulatedU3().clearEvents();
    form->PinBoxes[1]->click();
    EXPECT_TRUE(lj::simulatedU3().events().empty());
    // "Mult Pin on / off" then sets channels 1-8 (no offset) as ticked.
    form->multpinbtn->click();
    for (int ch = 1; ch <= 8; ++ch)
        EXPECT_EQ(lj::simulatedU3().level(ch), ch == 2 ? 1 : 0) << ch;
}

TEST_F(Bench, DacResetAndTimer) {
    form->dac0onbtn->click();
    EXPECT_EQ(lj::simulatedU3().level(6), 1);
    const auto &ev = lj::simulatedU3().events();
    ASSERT_FALSE(ev.empty());
    // Besides the digital line on channel 6, switching DAC0 on records an event on channel -1 with
    // level 3.0.
    EXPECT_TRUE(std::any_of(ev.begin(), ev.end(),
                            [](const lj::LineEvent &e) { return e.channel == -1 && e.level == 3.0; }));
    form->dac0offbtn->click();
    EXPECT_EQ(lj::simulatedU3().level(6), 0);
    form->resetlabjackbtn->click();
    QStringList lines = labjackLines();
    EXPECT_TRUE(lines.contains("== Opened labjack == "));
    EXPECT_EQ(lines.last(), "Function carried out correctly ");
    // A reset that succeeds writes no error report block.
    EXPECT_EQ(lines.count("++++++++++++Begin error report++++++++++++++++++"), 0);

    form->errormemo->clear();
    t0 = clock->nowMs();
    form->timerbtn->click();
    // The timer is set up by six requests (four config channels, the mode and the value), hence
    // six success lines; a 48 MHz base divided by 48 is a 1 MHz timer clock.
    EXPECT_EQ(lj::simulatedU3().config(lj::LJ_chTIMER_CLOCK_BASE), lj::LJ_tc48MHZ_DIV);
    EXPECT_EQ(lj::simulatedU3().config(lj::LJ_chTIMER_CLOCK_DIVISOR), 48);
    EXPECT_EQ(lj::simulatedU3().config(lj::LJ_chNUMBER_TIMERS_ENABLED), 1);
    EXPECT_EQ(lj::simulatedU3().config(lj::LJ_chTIMER_COUNTER_PIN_OFFSET), 4);
    EXPECT_EQ(lj::simulatedU3().timerMode(), lj::LJ_tmPWM8);
    EXPECT_EQ(lj::simulatedU3().timerValue(), 32768);
    lines = labjackLines();
    EXPECT_EQ(lines.count("Function carried out correctly "), 6) << "one report per request";
    EXPECT_EQ(lines.last(), "Counter = 10000.00 milliseconds");
    // The timer button waits 10 s, which the virtual clock passes at once.
    EXPECT_NEAR(clock->nowMs() - t0, 10000.0, 1e-6);
}

// A picture that cannot be found logs so and the chain goes on with an empty panel.
TEST_F(Bench, PictureChainRowsAndTheirTimes) {
    // Value 3 is binary 11, so each repetition raises channels 8 and 9.
    form->TickTotaledit->setText(QStringLiteral("3"));
    // Item 0 sends markers; the fixture's item 1 does not.
    form->pilotMarkersRadio->setItemIndex(0);
    form->picchainRadio->setItemIndex(1); // 5 repetitions
    form->picchainRadioClick();
    const QStringList lines = labjackLines();
    const int head = static_cast<int>(lines.indexOf("====== Write a chain pics and marker ====== "));
    ASSERT_GE(head, 0);
    EXPECT_EQ(lines[head + 1],
              "Picture ID .  Write the value: 3 with inter Toggle duration of: 10 ; Duration= 500 "
              "; Lag= 1000 ; Offset= 0 ; Timer= Performance(new) ; Refresh= Yes");
    EXPECT_EQ(lines[head + 2], "Loop,Total_time,Pic_duration,load_pic_time,refresh_time,Pic_duration2,"
                               "load_pic_time2,refresh_time2,Marker_time");
    // The picture is looked for, and not found, once per repetition.
    EXPECT_EQ(lines.count("could not find IN Picture"), 5);
    QStringList rows;
    for (const QString &l : lines)
        if (l.contains(QLatin1String(",1505,"))) rows << l;
    // Each row totals 1505 ms: the 500 ms first picture, the 1000 ms second picture (the lag minus
    // the 0 ms offset) and the 5 ms marker.
    EXPECT_EQ(rows,
              (QStringList{"1,1505,500,0,0,1000,,0,5", "2,1505,500,0,0,1000,,0,5", "3,1505,500,0,0,1000,,0,5",
                           "4,1505,500,0,0,1000,,0,5", "5,1505,500,0,0,1000,,0,5"}));
    EXPECT_EQ(lines.last(), "Mean time: 1505,  Standard Dev: 0,  Percent error: 0.000");
    // Value 3 raises channels 8 and 9 at the start of each repetition.
    const auto r = rises();
    ASSERT_EQ(r.size(), 10u);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(r[2 * i].first, i * 1505.0, 1e-6);
    EXPECT_EQ(form->TickTotaledit->text(), "3");
    EXPECT_FALSE(form->PicPanel->isVisible());
}

TEST_F(Bench, PictureChainWithoutMarkersAndWithAnOffset) {
    // An offset of 200 shortens the second picture to 1000 − 200 = 800 ms, so the row totals 500 +
    // 800 = 1300 ms.
    form->pilotOffsetEdit->setText(QStringLiteral("200"));
    form->pilotTimerRadio->setItemIndex(0); // the tick-count wait
    // Item 0 runs one repetition, so one row and a standard deviation of 0.
    form->picchainRadio->setItemIndex(0);
    form->picchainRadioClick();
    const QStringList lines = labjackLines();
    EXPECT_TRUE(lines.contains("1,1300,500,0,0,800,,0,No Marker sent "));
    EXPECT_EQ(lines.last(), "Mean time: 1300,  Standard Dev: 0,  Percent error: 0.000");
    // The fixture's markers setting (item 1) sends none, which the row's "No Marker sent" and the
    // empty rises confirm.
    EXPECT_TRUE(rises().empty());
}

TEST(ChainStats, VarianceNeverNegative) {
    struct Case {
        std::vector<double> totals;
        double mean, sd;
    };
    const Case cases[] = {
        {{0.1, 0.1, 0.1}, 0.1, 0}, // rounding makes the variance -1e-18
        {{1505}, 1505, 0},
        {{10, 20}, 15, 5},
        {{}, 0, 0},
    };
    for (const Case &c : cases) {
        const ChainStats s = chainStats(c.totals);
        EXPECT_DOUBLE_EQ(s.mean, c.mean);
        EXPECT_FALSE(std::isnan(s.sd));
        EXPECT_DOUBLE_EQ(s.sd, c.sd);
        EXPECT_FALSE(std::isnan(s.relativeError));
    }
}

// SDL's virtual joystick stands in for a device.
class VirtualJoystick {
  public:
    // Attaches a virtual game controller with 3 axes, 4 buttons and 1 hat; on failure the index is
    // negative, the stick stays null and ok() is false.
    VirtualJoystick() {
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 4, 1);
        if (index_ >= 0) stick_ = SDL_JoystickOpen(index_);
    }
    // Closes the stick before detaching the device, then releases the joystick subsystem taken in
    // the constructor.
    ~VirtualJoystick() {
        if (stick_) SDL_JoystickClose(stick_);
        if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    bool ok() const { return stick_ != nullptr; }
    SDL_Joystick *stick() const { return stick_; }

  private:
    int index_ = -1;
    SDL_Joystick *stick_ = nullptr;
};

TEST_F(Bench, JoystickPollListsTheDevice) {
    form->JoyBtn->click();
    EXPECT_EQ(form->JoyStatus->text(), "Enabled");
    // One poll interval is enough for the list to be rewritten once.
    clock->runFor(kJoystickPollMs);
    EXPECT_EQ(form->JoyList->toPlainText().split('\n').first(), "No joystick is present");
    {
        VirtualJoystick joy;
        ASSERT_TRUE(joy.ok()) << SDL_GetError();
        SDL_JoystickSetVirtualAxis(joy.stick(), 0, -32768);
        SDL_JoystickSetVirtualAxis(joy.stick(), 1, 1000);
        SDL_JoystickSetVirtualButton(joy.stick(), 1, 1);
        SDL_JoystickSetVirtualButton(joy.stick(), 3, 1);
        SDL_JoystickSetVirtualHat(joy.stick(), 0, SDL_HAT_RIGHT);
        clock->runFor(kJoystickPollMs);
        const QStringList lines = form->JoyList->toPlainText().split('\n');
        // SDL axes run from −32768 to 32767 and are shown shifted by 32768: −32768 becomes 0, 1000
        // becomes 33768, and the untouched third axis 32768. Zero-based buttons 1 and 3 give the
        // mask 2 + 8 = 10, a count of 2 and the one-based "button 2" and "button 4"; hat right is
        // 9000, i.e. 90 degrees in hundredths.
        EXPECT_EQ(lines, (QStringList{"Joystick functioning ", "dwsize: 52", "dwflags:        255",
                                      "wXpos:          0", "wYpos:          33768", "xZpos:          32768",
                                      "dwRpos:         32768", "dwUpos:         32768",
                                      "dwVpos:         32768", "wButtons:       10", "dwButtonNumber: 2",
                                      "dwPOV:          9000", "Pressed button 2", "Pressed button 4"}));
    }
    form->JoyBtn->click();
    EXPECT_EQ(form->JoyStatus->text(), "Disabled");
    const QString before = form->JoyList->toPlainText();
    // Ten more intervals pass with no change, so the timer is stopped, not just its output hidden.
    clock->runFor(10 * kJoystickPollMs);
    EXPECT_EQ(form->JoyList->toPlainText(), before) << "no poll once stopped";
}

TEST(TimingCheckStats, Percentiles) {
    std::vector<double> v;
    for (int i = 1; i <= 200; ++i)
        v.push_back(i);
    const Percentiles p = percentiles(v);
    // With 200 values the median averages the 100th and 101st, (100 + 101) / 2 = 100.5; p99 is the
    // 198th value, at rank 0.99 × 200.
    EXPECT_DOUBLE_EQ(p.median, 100.5);
    EXPECT_DOUBLE_EQ(p.p99, 198);
    EXPECT_DOUBLE_EQ(p.max, 200);
    EXPECT_EQ(p.samples, 200);
    // An empty input must still return, with no samples.
    EXPECT_EQ(percentiles({}).samples, 0);
}

// The whole check from its button, with the LabJack as the marker port: in virtual
// time the waits do not overshoot and a marker takes its toggle time.
TEST_F(Bench, TimingCheckWritesADatedReport) {
    // The LabJack marker takes its 5 ms pulse, so a 4 ms limit makes the marker line and the
    // overall result fail.
    vesk::setSetting(QStringLiteral("timingcheck/markerP99Ms"), 4.0); // below the 5 ms pulse
    form->show();
    // Item 3 is the LabJack, as the report line's "(Labjack)" shows.
    form->TimingPortRadio->setItemIndex(3);
    form->TimingCheckBtn->click();
    // Exactly one dated report must appear in the test's home directory.
    const QStringList reports = QDir(home.path()).entryList({QStringLiteral("veskTimingCheck_*.txt")});
    ASSERT_EQ(reports.size(), 1);
    QFile f(home.file(reports.first()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    for (const char *want :
         {"Busy-wait 1 ms overshoot: median 0.000 ms, p99 0.000 ms, max 0.000 ms (3000 samples)",
          "Busy-wait 50 ms overshoot: median 0.000 ms, p99 0.000 ms, max 0.000 ms (600 samples)",
          "Marker call to byte out (Labjack): median 5.000 ms, p99 5.000 ms, max 5.000 ms (300 samples), 300 "
          "pulses sent",
          "PASS wait 5 ms overshoot p99: 0.000 ms (limit 0.100 ms)",
          "FAIL marker p99: 5.000 ms (limit 4.000 ms)",
          // the frame is seen in a grab of the window from the window system
          "Display change to frame drawn: median", "(300 samples)\n  How: from the call that changes",
          "grab of the window from the window system (platform \"offscreen\")", "the monitor's own delay",
          "Result: FAIL"})
        EXPECT_TRUE(text.contains(QLatin1String(want))) << want << "\n" << text.toStdString();
    EXPECT_EQ(form->TimingProgress->value(), 100);
    EXPECT_TRUE(form->TimingMemo->toPlainText().contains(QStringLiteral("Report written to ")));
}

// The serial marker from the timing page: a port that is not there is reported as not
// measured and the check cannot pass; on a pseudo-terminal every marker's byte arrives
// and the report counts them.
TEST_F(Bench, TimingCheckSerialMarkerIsMeasuredOnlyWhereBytesLeave) {
    form->show();
    // Item 1 is the serial port; its device path comes from the template setting changed below.
    form->TimingPortRadio->setItemIndex(1);
    // Each click runs the whole check again and returns what the page's memo then shows.
    const auto report = [this] {
        form->TimingCheckBtn->click();
        return form->TimingMemo->toPlainText();
    };

    vesk::setSetting(QStringLiteral("markers/serialDeviceTemplate"),
                     home.file(QStringLiteral("no-such-tty")));
    const QString missing = report();
    EXPECT_TRUE(missing.contains(QStringLiteral("Marker call to byte out (Serial ") +
                                 home.file(QStringLiteral("no-such-tty")) +
                                 QStringLiteral("): no port: not measured")))
        << missing.toStdString();
    EXPECT_TRUE(missing.contains(QStringLiteral("NOT MEASURED Marker call to byte out")));
    // A measure that could not be taken keeps the result from being PASS.
    EXPECT_FALSE(missing.contains(QStringLiteral("Result: PASS"))) << missing.toStdString();
    EXPECT_FALSE(missing.contains(QStringLiteral("PASS marker")));

    Pty pty;
    ASSERT_FALSE(pty.path().isEmpty());
    vesk::setSetting(QStringLiteral("markers/serialDeviceTemplate"), pty.path());
    const QString measured = report();
    const QByteArray arrived = pty.readAll();
    // Every marker call must have put one '1' byte on the pseudo-terminal, and the report's byte
    // count must equal what arrived.
    EXPECT_EQ(arrived, QByteArray(kCheckMarkerRepeats, '1'));
    EXPECT_TRUE(measured.contains(
        QStringLiteral("(%1 samples), %2 bytes out").arg(kCheckMarkerRepeats).arg(arrived.size())))
        << measured.toStdString();
    EXPECT_TRUE(measured.contains(QStringLiteral(" marker p99: "))) << measured.toStdString();
}

TEST(TimingCheckReport, PassesOnlyWhenEveryMeasureWasTakenAndWithinItsLimit) {
    vesk::test::TempHome home;
    vesk::ScopedVirtualClock clock;
    // Each case leaves out or breaks one input of the check: a run passes only with the port given
    // and open, a byte out on every call and a display change that was seen.
    const struct Case {
        const char *name;
        bool markerGiven, portOpen;
        int markerOut;   // what each marker call returns
        bool display;    // a display change is measured
        int displaySeen; // what each display change returns
        const char *markerLine, *result;
    } cases[] = {
        {"all measured", true, true, 1, true, 1, "Marker call to byte out (Serial): median 1.000 ms",
         "Result: PASS"},
        {"no port chosen", false, false, 0, true, 1, "Marker call to byte out: no port chosen: not measured",
         "Result: INCOMPLETE"},
        {"port not open", true, false, 1, true, 1, "Marker call to byte out (Serial): no port: not measured",
         "Result: INCOMPLETE"},
        {"no byte left", true, true, 0, true, 1, "(Serial): nothing left the port: not measured",
         "Result: INCOMPLETE"},
        {"display not measured", true, true, 1, false, 1, "(5 samples), 5 bytes out", "Result: INCOMPLETE"},
        {"frame never seen", true, true, 1, true, 0, "(5 samples), 5 bytes out", "Result: INCOMPLETE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TimingCheck check;
        check.waitRepeats = {10, 10, 10};
        check.markerRepeats = 5;
        check.displayRepeats = 5;
        int markerCalls = 0;
        if (c.markerGiven) {
            check.markerPort = QStringLiteral("Serial");
            check.markerPortOpen = c.portOpen;
            // Each marker call takes 1 ms of virtual time, which gives the median of 1.000 ms in
            // the first case.
            check.markerCall = [&] {
                ++markerCalls;
                clock->advanceMs(1);
                return c.markerOut;
            };
        }
        if (c.display)
            check.displayChange = [&] {
                clock->advanceMs(2);
                return c.displaySeen;
            };
        const TimingReport r = check.run();
        const QString text = r.text();
        EXPECT_EQ(r.passed(), QLatin1String(c.result) == QLatin1String("Result: PASS")) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.markerLine))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.result))) << text.toStdString();
        // The call is counted only when the port is given and open, so 5 calls there and 0
        // otherwise.
        EXPECT_EQ(markerCalls, c.markerGiven && c.portOpen ? 5 : 0)
            << "a port that is not open is not called";
        if (c.display && c.displaySeen) {
            // Each display change advances the virtual clock by 2 ms, so the median is exactly 2.
            EXPECT_EQ(r.display.duration.median, 2.0);
        }
    }
    // Some markers that never left fail the check, whatever the others took.
    TimingCheck check;
    check.waitRepeats = {10, 10, 10};
    check.markerRepeats = 4;
    check.displayRepeats = 2;
    check.markerPort = QStringLiteral("Serial");
    check.markerPortOpen = true;
    int n = 0;
    // Returns 0, 1, 0, 1: two of the four calls put nothing out.
    check.markerCall = [&n] { return n++ % 2; };
    check.displayChange = [] { return 1; };
    const TimingReport r = check.run();
    EXPECT_TRUE(r.text().contains(QStringLiteral("FAIL marker: 2 of 4 calls put nothing out")))
        << r.text().toStdString();
    EXPECT_TRUE(r.text().contains(QStringLiteral("Result: FAIL")));
    QString error;
    // The report is written to the home directory under the report's own file name.
    const QString path = writeTimingReport(r, &error);
    EXPECT_EQ(path, home.file(r.fileName()));
    EXPECT_TRUE(QFile::exists(path)) << error.toStdString();
}

// The page keeps being told of progress within each measure, not only between them.
TEST(TimingCheckReport, ProgressIsReportedWhileAMeasureRuns) {
    vesk::ScopedVirtualClock clock;
    TimingCheck check;
    check.waitRepeats = {0, 0, 0};
    check.displayRepeats = 6;
    // Each change takes real time, as a frame does.
    check.displayChange = [] {
        // Six changes of just over half the progress interval each span about three intervals, so
        // at least three reports are expected while the display is measured.
        std::this_thread::sleep_for(std::chrono::milliseconds(kCheckProgressMs / 2 + 5));
        return 1;
    };
    std::vector<double> shares;
    check.progress = [&shares](const QString &what, double done) {
        if (what == QLatin1String("Display change")) shares.push_back(done);
    };
    check.run();
    ASSERT_GE(shares.size(), 3u) << "no progress while the display was measured";
    // Shares must rise in order, and the last must be above the first.
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_GT(shares.back(), shares.front());
}

} // namespace

namespace {

// The IO page's test writes on a simulated parallel port: which bytes reach the
// data register, and what the log says.
TEST_F(Bench, TestWritesOnTheParallelPort) {
    vesk::setSetting(QStringLiteral("markers/parallelPort"), QStringLiteral("simulated"));
    // Opens the simulated port at $378; only writes to its data register are compared below.
    form->ports.openParallelPort(QStringLiteral("$378"));
    struct Case {
        int item;
        const char *text;
        std::vector<int> data; // data register writes
        const char *log;
    };
    const Case cases[] = {
        {3, "7", {}, "DISABLED Sent text to parallel port using inpout32.DLL:  7"},
        {4, "7", {49}, "Send char #49 (1) using send_data to par port:  ; Charcter: 1"},
        {5, "AB", {65}, "Sent strtochar to parallel port:  A"},
        {5, "", {32}, "Sent strtochar to parallel port:   "},
        {6, "Z", {90}, "Sent with portout to parallel port:  Z"},
        {8, "7", {}, "Diabled Send usig the new proc call to inpout32.dll:  7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        vesk::markers::clearSimulatedParallelWrites();
        form->EEGedit->setText(QString::fromLatin1(c.text));
        form->writeportRadioG->setItemIndex(c.item);
        form->writeportRadioGClick();
        std::vector<int> data;
        for (const auto &w : vesk::markers::simulatedParallelWrites())
            if (w.reg == vesk::markers::TParPortReg::TPRData) data.push_back(w.value);
        EXPECT_EQ(data, c.data);
        EXPECT_EQ(ioLines().last(), QString::fromLatin1(c.log));
    }
    // "Send character" puts the first character of its box on the data register.
    vesk::markers::clearSimulatedParallelWrites();
    form->PortoutEdit->setText(QStringLiteral("Q"));
    // One write, the code of the box's first character.
    form->SendCharBtn->click();
    ASSERT_EQ(vesk::markers::simulatedParallelWrites().size(), 1u);
    EXPECT_EQ(vesk::markers::simulatedParallelWrites()[0].value, 'Q');
    form->ports.closeParallelPort();
}

// "Read from com port" shows the byte count and the text, and puts the text in the log.
TEST_F(Bench, ReadFromTheComPort) {
    form->ReadComBtn->click();
    // With no COM port open, reading fails and only the error is logged.
    EXPECT_EQ(ioLines().last(), "Error reading");
    vesk::test::Pty pty;
    vesk::setSetting(QStringLiteral("markers/serialDeviceTemplate"), pty.path());
    // Port "3" opens the pseudo-terminal, since its path is now the device template.
    form->ports.OpenCOMPort(QStringLiteral("3"));
    ASSERT_TRUE(form->ports.SetupCOMPort());
    // Bytes written to the master end are read from the port as "hello".
    ASSERT_EQ(::write(pty.master(), "hello", 5), 5);
    form->ReadComBtn->click();
    // The dialogs show the byte count first, then the text.
    EXPECT_EQ(dialogs.texts(), (QStringList{"5", "hello"}));
    EXPECT_EQ(ioLines(), QStringList{"hello"});
    form->ports.closeComPort();
}

} // namespace
