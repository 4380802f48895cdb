/*
 * Tests drive the LabJack marker path against a simulated U3. The fixture selects the simulated
 * device through the "markers/labjack" setting and runs under a virtual clock. TaskMarkers start
 * and send calls then go through the bench form, which opens and resets the device, maps a marker
 * value to pins through pinsForValue, queues one request per line and runs them all in a single
 * GoOne. The simulated U3 records each line change with its channel, level and microsecond time,
 * so pulse shape is checked against the clock, while the form's log lines, pin boxes and error
 * counter show what was reported. Free tests cover the pin table, StrToInt and the UD request and
 * result layer on their own.
 */
#include "app/clock.h"
#include "app/dialogs.h"
#include "markerfixture.h"
#include "markers/labjackud.h"
#include "markers/taskmarkers.h"

#include <QCheckBox>
#include <QPushButton>
#include <set>

namespace lj = vesk::labjack;
using vesk::markers::TaskMarkers;

namespace {

class LabJackMarkers : public vesk::test::MarkerFormTest {
  protected:
    void SetUp() override {
        MarkerFormTest::SetUp();
        vesk::setSetting(QStringLiteral("markers/labjack"), QStringLiteral("simulated"));
        // Clearing here makes each test see only the line changes it caused itself.
        lj::simulatedU3().clearEvents();
    }
    // With the virtual clock the device's toggle wait advances time exactly, so event times can be
    // compared with EXPECT_DOUBLE_EQ.
    vesk::ScopedVirtualClock clock;
};

TEST_F(LabJackMarkers, SetUpOpensReportsAndResetsTheDevice) {
    TaskMarkers(3).start(); // straight to the ports: the bench's boxes stay as they were
    EXPECT_EQ(form->writemoderadio->itemText(), "Single bit on/off");
    // The open, the driver version, a separator of 46 plus signs and the reset, each success
    // followed by the same confirmation line.
    const QStringList want{"====== Setup labjack pressed ====== ", "== Attempt to Open labjack == ",
                           "Function carried out correctly ",      "UD Driver Version = 1.000",
                           QString(46, QLatin1Char('+')),          "Reset labjack to default values.",
                           "Function carried out correctly "};
    EXPECT_EQ(labjackLines(), want);
    // The simulated open gives handle 1; a failed open leaves 0, as the missing-device test
    // expects.
    EXPECT_EQ(form->ports.lngHandle, 1);
    EXPECT_EQ(form->ports.lngErrorcode, lj::LJE_NOERROR);
    form->setlabjackbtn->click(); // the same set-up from the bench's button
    // mid(want.size()) skips the first set-up's lines, so the button must log exactly the same
    // seven lines again.
    EXPECT_EQ(labjackLines().mid(want.size()), want);
}

// Each marker is one batch: its lines rise together, the device waits the toggle
// time, then all eight marker lines fall together.
TEST_F(LabJackMarkers, MarkerValueRaisesItsChannelsForTheToggleTime) {
    // The channels in raised are offset plus pin, for the pins pinsForValue gives.
    struct Case {
        int value, offset, toggleMs;
        std::set<long> raised;
    };
    // With offset 7, value 5 raises pins 1 and 3, so channels 8 and 10. Both 27 and 28 give
    // channels 14 and 15. 48, 0, 33 and -4 raise nothing but still produce the eight falls. Offset
    // 0 moves 3 to channels 1 and 2.
    const Case cases[] = {
        {5, 7, 5, {8, 10}},         {17, 7, 5, {13}},     {48, 7, 5, {}},       {0, 7, 5, {}},
        {128, 7, 5, {15}},          {27, 7, 5, {14, 15}}, {28, 7, 5, {14, 15}}, {33, 7, 5, {}},
        {15, 7, 5, {8, 9, 10, 11}}, {3, 0, 10, {1, 2}},   {-4, 7, 5, {}},
    };
    const TaskMarkers markers(3);
    markers.start();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        form->pinoffsetLedit->setText(QString::number(c.offset));
        form->durationLedit->setText(QString::number(c.toggleMs));
        lj::simulatedU3().clearEvents();
        const int calls = lj::simulatedU3().goOneCalls();
        // nowMs is scaled to microseconds to match the events' us field.
        const double start = clock->nowMs() * 1000.0;
        markers.send(c.value);
        // Rises and falls go in one batch, so each marker costs exactly one GoOne.
        EXPECT_EQ(lj::simulatedU3().goOneCalls(), calls + 1);
        const auto &events = lj::simulatedU3().events();
        // Eight falls always follow, one per marker line, even when no line rose.
        ASSERT_EQ(events.size(), c.raised.size() + 8);
        std::set<long> raised;
        for (size_t i = 0; i < c.raised.size(); ++i) {
            EXPECT_EQ(events[i].level, 1);
            EXPECT_DOUBLE_EQ(events[i].us, start);
            raised.insert(events[i].channel);
        }
        EXPECT_EQ(raised, c.raised);
        for (size_t i = c.raised.size(); i < events.size(); ++i) {
            // Falls come in channel order from offset+1 to offset+8, so offset 7 gives channels 8
            // to 15.
            EXPECT_EQ(events[i].channel, c.offset + 1 + static_cast<long>(i - c.raised.size()));
            EXPECT_EQ(events[i].level, 0);
            // Each fall lands toggleMs after the rises; 5 ms gives 5000 µs.
            EXPECT_DOUBLE_EQ(events[i].us - start, c.toggleMs * 1000.0);
        }
        EXPECT_EQ(form->TickTotaledit->text(), "0") << "the flags are cleared after the pulse";
        for (int k = 0; k < 8; ++k)
            EXPECT_FALSE(form->Bitarray[static_cast<size_t>(k)]);
        EXPECT_EQ(labjackLines().last(), "Function carried out correctly ");
    }
}

TEST_F(LabJackMarkers, FlagsShowTheValueTheLinesCarry) {
    form->TickTotaledit->setText(QStringLiteral("17"));
    // Reading the pulse's own log line: 17 raises pin 6, which a recorder reads as 32.
    form->decitobit();
    EXPECT_TRUE(labjackLines().contains("Pulse value 32 for 5 ms"));
    form->setPinFlag(1, true);
    form->setPinFlag(8, true);
    // The flag set by 17 is gone after the pulse, so only pins 1 and 8 count: 1 + 128 = 129.
    EXPECT_EQ(form->TickTotaledit->text(), "129");
    // PinBoxes is zero-based, so index 7 is pin 8.
    EXPECT_TRUE(form->PinBoxes[7]->isChecked());
    form->PinBoxes[2]->click(); // the experimenter ticks pin 3
    EXPECT_TRUE(form->Bitarray[2]);
    // Pin 3 adds 4: 129 + 4 = 133.
    EXPECT_EQ(form->TickTotaledit->text(), "133");
    form->PinBoxes[8]->click(); // "Pin 9" is not a marker pin
    EXPECT_EQ(form->TickTotaledit->text(), "133");
}

TEST_F(LabJackMarkers, NonIntegerValueIsLoggedAndSendsNoPulseWithoutABox) {
    // ScriptedDialogs records any dialog, so its empty log at the end shows no message box
    // appeared.
    vesk::ui::ScriptedDialogs dialogs;
    TaskMarkers(3).start();
    const int calls = lj::simulatedU3().goOneCalls();
    // StrToInt rejects each of these, so the send stops before any request is queued.
    for (const char *bad : {"abc", "1.5", ""}) {
        TaskMarkers(3).send(QString::fromLatin1(bad));
        EXPECT_EQ(labjackLines().last(),
                  QStringLiteral("'%1' is not a valid integer value; no marker sent").arg(bad));
    }
    // A bad toggle time in the box stops the pulse the same way.
    form->durationLedit->setText(QStringLiteral("5ms"));
    TaskMarkers(3).send(5);
    EXPECT_EQ(labjackLines().last(), "'5ms' is not a valid integer value; no marker sent");
    // calls was read after start, so no send, including the one with the bad toggle time, reached
    // GoOne.
    EXPECT_EQ(lj::simulatedU3().goOneCalls(), calls);
    EXPECT_TRUE(lj::simulatedU3().events().empty());
    EXPECT_TRUE(dialogs.log().empty());
}

TEST_F(LabJackMarkers, OtherWriteModesOnlyOpenTheDevice) {
    form->writemoderadio->setItemIndex(TEEGform::SingleBitSquare);
    form->setPinFlag(1, true);
    const int calls = lj::simulatedU3().goOneCalls();
    // In this mode the device is opened (handle 1) but nothing is sent, and pin 1's flag stays
    // set, unlike the single-bit mode, which clears flags after a pulse.
    form->zudojacksquare();
    EXPECT_EQ(lj::simulatedU3().goOneCalls(), calls);
    EXPECT_EQ(form->ports.lngHandle, 1);
    EXPECT_TRUE(form->Bitarray[0]);
}

TEST_F(LabJackMarkers, MissingDeviceGivesAnErrorReportPerOperation) {
    // With "none" the open fails with LJE_LABJACK_NOT_FOUND, as the report below shows.
    vesk::setSetting(QStringLiteral("markers/labjack"), QStringLiteral("none"));
    vesk::ui::ScriptedDialogs dialogs;
    // Each failed operation writes one begin banner, so counting banners counts failures.
    const auto reports = [this] {
        return labjackLines().count("++++++++++++Begin error report++++++++++++++++++");
    };
    TaskMarkers(3).start(); // the open and the reset each fail
    EXPECT_EQ(reports(), 2);
    EXPECT_EQ(form->ports.lngHandle, 0);
    for (int code : {1, 2, 30})
        TaskMarkers(3).send(code);
    // Two failures from start plus one for each of the three sends makes 5; errornum counts the
    // same five.
    EXPECT_EQ(reports(), 5);
    EXPECT_EQ(form->ports.errornum, 5);
    EXPECT_TRUE(lj::simulatedU3().events().empty());
    EXPECT_TRUE(dialogs.log().empty());
    // The first report in full.
    const QStringList lines = labjackLines();
    const auto at = lines.indexOf("== Attempt to Open labjack == ");
    ASSERT_GE(at, 0);
    // "Error num = 0" shows the counter as it stood before this first report. The hint line before
    // the end banner appears for LJE_LABJACK_NOT_FOUND.
    const QStringList want{
        QStringLiteral("Error num = 0  Voltage change = %1").arg(lj::LJE_LABJACK_NOT_FOUND),
        "++++++++++++Begin error report++++++++++++++++++",
        QStringLiteral("Error number = %1").arg(lj::LJE_LABJACK_NOT_FOUND),
        "Error string = LabJack not found",
        "Iteration = 0",
        "Above error occured, please make sure DAC is connected",
        "++++++++++++End error report++++++++++++++++++"};
    EXPECT_EQ(lines.mid(at + 1, want.size()), want);
}

TEST_F(LabJackMarkers, ErrorBelowTheGroupRangeHasNoConnectionHint) {
    // The second argument is printed as the iteration.
    form->ErrorHandler(lj::LJE_INVALID_CHANNEL_NUMBER, 3);
    const QStringList want{"Error num = 0  Voltage change = 2",
                           "++++++++++++Begin error report++++++++++++++++++",
                           "Error number = 2",
                           "Error string = Invalid channel number",
                           "Iteration = 3",
                           "++++++++++++End error report++++++++++++++++++"};
    EXPECT_EQ(labjackLines(), want);
    // A direct call counts one error, starting from zero in a fresh fixture.
    EXPECT_EQ(form->ports.errornum, 1);
}

TEST_F(LabJackMarkers, OffsetBeyondTheLinesIsReportedNotThrown) {
    // Offset 19 puts all eight marker channels at 20 to 27.
    form->pinoffsetLedit->setText(QStringLiteral("19"));
    TaskMarkers(3).send(1); // channel 20 does not exist
    EXPECT_TRUE(
        labjackLines().contains(QStringLiteral("Error number = %1").arg(lj::LJE_INVALID_CHANNEL_NUMBER)));
    EXPECT_TRUE(lj::simulatedU3().events().empty()) << "every marker channel is past the last line";
}

TEST(PinTable, EveryValueRaisesTheWiredPins) {
    struct Case {
        int value;
        std::vector<int> pins;
    };
    // Values 0 to 15 map in binary onto pins 1 to 4. From 16 the table follows its own wiring: 17
    // raises pin 6 alone, and 27 and 28 both raise pins 7 and 8. 32, 64 and 128 raise pins 6, 7
    // and 8. Other values above 31, negatives and 256 raise nothing.
    const Case cases[] = {
        {0, {}},      {1, {1}},        {2, {2}},        {3, {1, 2}},
        {4, {3}},     {5, {1, 3}},     {6, {2, 3}},     {7, {1, 2, 3}},
        {8, {4}},     {9, {1, 4}},     {10, {2, 4}},    {11, {1, 2, 4}},
        {12, {3, 4}}, {13, {1, 3, 4}}, {14, {2, 3, 4}}, {15, {1, 2, 3, 4}},
        {16, {5}},    {17, {6}},       {18, {5, 6}},    {19, {7}},
        {20, {5, 7}}, {21, {6, 7}},    {22, {5, 6, 7}}, {23, {8}},
        {24, {5, 8}}, {25, {6, 8}},    {26, {5, 6, 8}}, {27, {7, 8}},
        {28, {7, 8}}, {29, {5, 7, 8}}, {30, {6, 7, 8}}, {31, {5, 6, 7, 8}},
        {32, {6}},    {64, {7}},       {128, {8}},      {33, {}},
        {48, {}},     {65, {}},        {129, {}},       {255, {}},
        {-1, {}},     {-128, {}},      {256, {}},
    };
    for (const auto &c : cases) {
        // PinFlags starts all false; pin p sets index p - 1.
        vesk::markers::PinFlags want{};
        for (int p : c.pins)
            want[static_cast<size_t>(p - 1)] = true;
        EXPECT_EQ(vesk::markers::pinsForValue(c.value), want) << c.value;
    }
    // From 16 on, a recorder reading the lines as a number sees the wiring, not the value.
    struct Seen {
        int value, seen;
    };
    // CalcValue weights pin p by 2^(p-1). So 17 gives pin 6, read as 32; 18 gives pins 5 and 6,
    // read as 16 + 32 = 48; 20 gives pins 5 and 7, read as 16 + 64 = 80.
    for (const Seen s : {Seen{5, 5}, Seen{17, 32}, Seen{18, 48}, Seen{19, 64}, Seen{20, 80}, Seen{128, 128}})
        EXPECT_EQ(vesk::markers::CalcValue(vesk::markers::pinsForValue(s.value)), s.seen) << s.value;
}

TEST(StrToInt, ReadsDecimalAndHexadecimal) {
    struct Case {
        const char *text;
        std::optional<int> value;
    };
    // Spaces are trimmed, a sign may precede the $ or 0x prefix, and a bare $ or a doubled sign
    // fails. 2147483648 is past the int range and gives no value.
    const Case cases[] = {
        {"0", 0},
        {"17", 17},
        {" 42 ", 42},
        {"-5", -5},
        {"+7", 7},
        {"$378", 0x378},
        {"$ff", 255},
        {"0x3BC", 0x3BC},
        {"-$10", -16},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"1.5", std::nullopt},
        {"5ms", std::nullopt},
        {"$", std::nullopt},
        {"--1", std::nullopt},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(vesk::markers::StrToInt(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(UdLayer, ResultsComeBackInRequestOrder) {
    // As a free test it makes its own home, setting and virtual clock instead of using the
    // fixture's.
    vesk::test::TempHome home;
    vesk::setSetting(QStringLiteral("markers/labjack"), QStringLiteral("simulated"));
    vesk::ScopedVirtualClock clock;
    lj::LJ_HANDLE handle = 0;
    ASSERT_EQ(lj::OpenLabJack(lj::LJ_dtU3, lj::LJ_ctUSB, "1", 1, &handle), lj::LJE_NOERROR);
    lj::simulatedU3().clearEvents();
    // The last argument is user data returned with each result, which ties results to requests:
    // 11, 12 and 13.
    lj::AddRequest(handle, lj::LJ_ioPUT_DIGITAL_BIT, 8, 1, 0, 11);
    lj::AddRequest(handle, lj::LJ_ioPUT_DIGITAL_BIT, 99, 1, 0, 12); // bad channel: this request alone fails
    lj::AddRequest(handle, lj::LJ_ioPUT_DAC, 0, 3.0, 0, 13);
    // GoOne returns the failing request's code yet still carries out the good requests, as pin 8
    // and the DAC event below show.
    EXPECT_EQ(lj::GoOne(handle), lj::LJE_INVALID_CHANNEL_NUMBER);
    long io = 0, ch = 0, x1 = 0;
    double value = 0, user = 0;
    // Results come one per request in order: request 11 succeeds, the bad channel reports its
    // error, the DAC succeeds, and LJE_NO_MORE_DATA_AVAILABLE ends the list.
    EXPECT_EQ(lj::GetFirstResult(handle, &io, &ch, &value, &x1, &user), lj::LJE_NOERROR);
    EXPECT_EQ(user, 11);
    EXPECT_EQ(lj::GetNextResult(handle, &io, &ch, &value, &x1, &user), lj::LJE_INVALID_CHANNEL_NUMBER);
    EXPECT_EQ(lj::GetNextResult(handle, &io, &ch, &value, &x1, &user), lj::LJE_NOERROR);
    EXPECT_EQ(io, lj::LJ_ioPUT_DAC);
    EXPECT_EQ(lj::GetNextResult(handle, &io, &ch, &value, &x1, &user), lj::LJE_NO_MORE_DATA_AVAILABLE);
    EXPECT_EQ(lj::simulatedU3().level(8), 1);
    // Two events: bit 8 rising and DAC0 at 3.0; the bad channel left none.
    ASSERT_EQ(lj::simulatedU3().events().size(), 2u);
    EXPECT_EQ(lj::simulatedU3().events()[1].channel, -1); // DAC0
    EXPECT_EQ(lj::simulatedU3().events()[1].level, 3.0);

    // An unknown request type fails on its own.
    lj::AddRequest(handle, 12345, 0, 0, 0, 0);
    lj::AddRequest(handle, lj::LJ_ioPUT_DIGITAL_BIT, 9, 1, 0, 0);
    // The unknown type's error is returned, yet the request after it still sets channel 9.
    EXPECT_EQ(lj::GoOne(handle), lj::LJE_INVALID_IO_TYPE);
    EXPECT_EQ(lj::simulatedU3().level(9), 1);

    // A reset lowers what was high; the handle of a missing device is refused everywhere.
    EXPECT_EQ(lj::ResetLabJack(handle), lj::LJE_NOERROR);
    EXPECT_EQ(lj::simulatedU3().level(8), 0);
    // Handle 0 is what a failed open leaves, and every call shown refuses it with
    // LJE_INVALID_HANDLE.
    EXPECT_EQ(lj::ePut(0, lj::LJ_ioPUT_DIGITAL_BIT, 8, 1, 0), lj::LJE_INVALID_HANDLE);
    EXPECT_EQ(lj::AddRequest(0, lj::LJ_ioPUT_DIGITAL_BIT, 8, 1, 0, 0), lj::LJE_INVALID_HANDLE);
    EXPECT_EQ(lj::GoOne(0), lj::LJE_INVALID_HANDLE);
    EXPECT_EQ(lj::OpenLabJack(2, lj::LJ_ctUSB, "1", 1, &handle), lj::LJE_INVALID_DEVICE_TYPE);
}

} // namespace
