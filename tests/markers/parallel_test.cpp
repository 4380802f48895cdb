/*
 * Drives the parallel-port marker path against the simulated back end chosen in SetUp, under a
 * virtual clock. Each test compares the data and control register writes recorded by
 * simulatedParallelWrites. The expected writes are built with cycle, and expectWrites checks them
 * with times taken relative to the first write. Other tests cover reading the address box, open
 * failures under the simulated and ppdev back ends, a closed port, and the port list filled when
 * the form is shown.
 */
#include "app/clock.h"
#include "app/dialogs.h"
#include "curriculum/lessons.h"
#include "markerfixture.h"
#include "markers/parport.h"
#include "markers/taskmarkers.h"

#include <QComboBox>

using vesk::markers::RegisterWrite;
using vesk::markers::TaskMarkers;
using vesk::markers::TParPortReg;

namespace {

// One expected register write: register, value, and its time from the first write (ms).
struct Write {
    TParPortReg reg;
    int value;
    double atMs;
};
// Short aliases, so tables of expected writes read as rows of D and C.
constexpr auto D = TParPortReg::TPRData;
constexpr auto C = TParPortReg::TPRControl;

// The writes of one command (control 0/1) or data (control 4/5) cycle starting at t.
std::vector<Write> cycle(int byte, int mode, double t) {
    // The data byte goes out at t, the mode on control 1 ms later and mode + 1 at 3 ms. For
    // example, cycle(12, 0, 1) gives D 12 at 1, C 0 at 2 and C 1 at 4.
    return {{D, byte, t}, {C, mode, t + 1}, {C, mode + 1, t + 3}};
}

void expectWrites(const std::vector<RegisterWrite> &got, const std::vector<Write> &want) {
    // A size mismatch stops the check here, so the loop never indexes past the end of got.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].reg, want[i].reg);
        EXPECT_EQ(got[i].value, want[i].value);
        // Times are taken from got[0], so the clock's absolute value does not matter and the first
        // expected write must be at 0.
        EXPECT_DOUBLE_EQ(got[i].ms - got[0].ms, want[i].atMs);
    }
}

class ParallelMarkers : public vesk::test::MarkerFormTest {
  protected:
    void SetUp() override {
        MarkerFormTest::SetUp();
        // With the simulated back end, writes land in the log that simulatedParallelWrites
        // returns. The log is cleared afterwards so only the test's own writes are compared.
        vesk::setSetting(QStringLiteral("markers/parallelPort"), QStringLiteral("simulated"));
        vesk::markers::clearSimulatedParallelWrites();
    }
    // The virtual clock lets the exact elapsed times asserted below be checked without real
    // waiting.
    vesk::ScopedVirtualClock clock;
};

TEST_F(ParallelMarkers, OpenResetsTheDisplayAndMovesToTheFirstPosition) {
    const double t0 = clock->nowMs();
    TaskMarkers(2).start();
    // control 0, 1 ms, commands 12, 56, 1 (5 ms each), 150 ms, command 128.
    std::vector<Write> want{{C, 0, 0}};
    // The commands start at 1, 6 and 11 and end at 16. Adding 150 puts command 128 at 166, so the
    // whole start-up takes 166 + 5 = 171 ms.
    double t = 1;
    for (int command : {12, 56, 1}) {
        for (const auto &w : cycle(command, 0, t))
            want.push_back(w);
        t += 5;
    }
    t += 150;
    for (const auto &w : cycle(128, 0, t))
        want.push_back(w);
    expectWrites(vesk::markers::simulatedParallelWrites(), want);
    EXPECT_DOUBLE_EQ(clock->nowMs() - t0, t + 5);
    EXPECT_TRUE(ioLines().contains("Opened paralled port "));
    // The fixture's "$378" is read as hexadecimal, giving 0x378.
    EXPECT_EQ(form->ports.baseaddr, 0x378);
    // The serial set-up runs as well and, with no serial port open, says so.
    EXPECT_EQ(form->StatusLabel->text(), "Port setup FAILED");
}

TEST_F(ParallelMarkers, MarkerPutsTheSetAddressCommandThenTheFirstCharacter) {
    struct Case {
        QString text;
        int byte;
        const char *log;
    };
    // Only the first character is sent: '1' is 49, an empty text sends 0, and U+0141 keeps only
    // its low byte, 0x41.
    const Case cases[] = {
        {QStringLiteral("10"), 49, "Sent text to parallel port:  10   ; Charcter: 1"},
        {QStringLiteral("1"), 49, "Sent text to parallel port:  1   ; Charcter: 1"},
        {QString(), 0, "Sent text to parallel port:     ; Charcter: "},
        {QStringLiteral("A"), 65, "Sent text to parallel port:  A   ; Charcter: A"},
        {QString(QChar(0x0141)), 0x41, nullptr}, // only the low 8 bits reach the port
    };
    // Started once. Each case then clears the write log and checks a single send.
    const TaskMarkers markers(2);
    markers.start();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        vesk::markers::clearSimulatedParallelWrites();
        const double t0 = clock->nowMs();
        markers.send(c.text);
        // Each marker is command 128 at 0, then one data cycle at 5 ms using control 4 and 5,
        // which ends at 5 + 5 = 10 ms.
        auto want = cycle(128, 0, 0);
        for (const auto &w : cycle(c.byte, 4, 5))
            want.push_back(w);
        expectWrites(vesk::markers::simulatedParallelWrites(), want);
        EXPECT_DOUBLE_EQ(clock->nowMs() - t0, 10.0) << "a parallel marker holds the caller for 10 ms";
        // The last case has no expected log text, so only its writes are checked.
        if (c.log) {
            EXPECT_EQ(ioLines().last(), QString::fromUtf8(c.log));
        }
    }
}

TEST_F(ParallelMarkers, DataLinesAreOnlyWrittenAtTheBaseAddress) {
    // The handle is opened by hand and baseaddr set to 0x3BC, so PortOut can be given chosen
    // addresses. Base is the data register and base + 2 the control register.
    form->ports.h = vesk::markers::OpenParPort(1);
    form->ports.baseaddr = 0x3BC;
    form->ports.PortOut(0x3BC, 7);
    form->ports.PortOut(0x3BE, 4);
    form->ports.PortOut(0x378, 9); // another port's address
    form->ports.PortOut(0x3BD, 9); // the status register is never written
    const auto &w = vesk::markers::simulatedParallelWrites();
    // Only the writes to the base and to base + 2 are recorded. 0x378 is not a register of this
    // base.
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].reg, D);
    EXPECT_EQ(w[0].value, 7);
    EXPECT_EQ(w[1].reg, C);
    EXPECT_EQ(w[1].value, 4);
}

TEST_F(ParallelMarkers, AddressBoxIsReadAsAnInteger) {
    struct Case {
        const char *text;
        int baseaddr;
    };
    // Hexadecimal with $ or 0x, plain decimal, and a bad text. The bad text keeps the previous
    // 0x278, which the log reports as 632 in decimal.
    for (const Case c : {Case{"$378", 0x378}, Case{"888", 888}, Case{"$3BC", 0x3BC}, Case{"0x278", 0x278},
                         Case{"nonsense", 0x278}}) {
        form->parportaddressedit->setText(QString::fromLatin1(c.text));
        // Selecting item 1 and calling the click handler rereads the address box on every round.
        form->OpenportRadioG->setItemIndex(1);
        form->OpenportRadioGClick();
        EXPECT_EQ(form->ports.baseaddr, c.baseaddr) << c.text;
    }
    EXPECT_TRUE(ioLines().contains("'nonsense' is not a valid integer value (parallel address kept at 632)"));
}

TEST_F(ParallelMarkers, FailedOpenIsReportedAndMarkersGoNowhere) {
    struct Case {
        const char *backEnd;
        const char *ports;
    };
    // Both back ends must fail here: the simulated one with zero ports, and ppdev with its device
    // template pointed at a path under the test home.
    for (const Case c : {Case{"simulated", "0"}, Case{"ppdev", nullptr}}) {
        SCOPED_TRACE(c.backEnd);
        form->Memo1->clear();
        vesk::setSetting(QStringLiteral("markers/parallelPort"), QString::fromLatin1(c.backEnd));
        if (c.ports)
            vesk::setSetting(QStringLiteral("markers/simulatedParallelPorts"), QString::fromLatin1(c.ports));
        vesk::setSetting(QStringLiteral("markers/parallelDeviceTemplate"),
                         home.file(QStringLiteral("parport%1")));
        vesk::markers::clearSimulatedParallelWrites();
        // The dialog log must stay empty at the end, so the failure is reported only in the I/O
        // log.
        vesk::ui::ScriptedDialogs dialogs;
        TaskMarkers(2).start();
        // A marker sent after the failed open must produce no writes at all.
        TaskMarkers(2).send(1);
        EXPECT_EQ(form->ports.h, nullptr);
        EXPECT_FALSE(ioLines().contains("Opened paralled port "));
        EXPECT_TRUE(ioLines().contains("Could not open parallel port LPT1"));
        EXPECT_TRUE(vesk::markers::simulatedParallelWrites().empty());
        EXPECT_TRUE(dialogs.log().empty());
    }
}

TEST_F(ParallelMarkers, ClosedPortTakesNoMoreWrites) {
    TaskMarkers(2).start();
    // Item 1 of the close group, followed by its click handler, closes the parallel port.
    form->closeportRgroup->setItemIndex(1);
    form->closeportRgroupClick();
    EXPECT_EQ(form->StatusLabel->text(), "Closed parallel port");
    vesk::markers::clearSimulatedParallelWrites();
    TaskMarkers(2).send(1);
    EXPECT_TRUE(vesk::markers::simulatedParallelWrites().empty());
}

TEST_F(ParallelMarkers, ShowingTheFormListsThePortsAndClosingItShowsTheHub) {
    vesk::setSetting(QStringLiteral("markers/simulatedParallelPorts"), 2);
    // The lessons hub is hidden first, so seeing it visible later shows that closing the form
    // brings it back.
    lessons->hide();
    form->show();
    ASSERT_EQ(form->ComboBox1->count(), 2);
    EXPECT_EQ(form->ComboBox1->itemText(0), "LPT1");
    EXPECT_EQ(form->ComboBox1->itemText(1), "LPT2");
    EXPECT_EQ(form->ComboBox1->currentText(), "LPT1");
    // One listing line is logged per port shown.
    EXPECT_EQ(ioLines().count("Showing available parallel ports "), 2);
    EXPECT_GT(form->Frequency, 0);
    // Choosing a port is what the next open takes.
    form->ComboBox1->setCurrentIndex(1);
    // Index 1 in the combo box gives lpt_port 2, so the port numbers count from one.
    EXPECT_EQ(form->ports.lpt_port, 2);
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(lessons->isVisible());
    // Hidden again, so the hub is not left on screen for later tests.
    lessons->hide();
}

TEST_F(ParallelMarkers, NoPortsListsNothing) {
    // With zero ports the combo box stays empty and no listing line is logged.
    vesk::setSetting(QStringLiteral("markers/simulatedParallelPorts"), 0);
    form->show();
    EXPECT_EQ(form->ComboBox1->count(), 0);
    EXPECT_FALSE(ioLines().contains("Showing available parallel ports "));
    form->hide();
}

} // namespace
