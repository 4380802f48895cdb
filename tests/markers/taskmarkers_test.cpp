/*
 * Tests that TaskMarkers turns the EEG definition value into a marker kind and that values outside
 * 1 to 4 touch no device at all. Every output is made reachable first (a pty as the serial device,
 * simulated parallel and LabJack), so any open, write or wait would show up in the form, in the
 * simulated logs or on the virtual clock. A last test checks that the form's serialparallel writes
 * only for the arguments 0 and 1.
 */
#include "app/clock.h"
#include "markerfixture.h"
#include "markers/labjackud.h"
#include "markers/parport.h"
#include "markers/taskmarkers.h"

#include <pty.h>
#include <unistd.h>

using vesk::markers::MarkerKind;
using vesk::markers::TaskMarkers;

namespace {

TEST(TaskMarkers, DefinitionValueSelectsTheKind) {
    struct Case {
        int eeg;
        MarkerKind kind;
    };
    // The values 1 to 4 select Serial, Parallel, LabJack and Lsl; 0, 5 and -1 all give None, and
    // None is the only kind for which active() is false.
    for (const Case c : {Case{0, MarkerKind::None}, Case{1, MarkerKind::Serial},
                         Case{2, MarkerKind::Parallel}, Case{3, MarkerKind::LabJack},
                         Case{4, MarkerKind::Lsl}, Case{5, MarkerKind::None}, Case{-1, MarkerKind::None}}) {
        EXPECT_EQ(TaskMarkers(c.eeg).kind(), c.kind) << c.eeg;
        EXPECT_EQ(TaskMarkers(c.eeg).active(), c.kind != MarkerKind::None) << c.eeg;
    }
}

class NoMarkerKind : public vesk::test::MarkerFormTest {};

// Every device is reachable here, so anything opened or sent would show.
TEST_F(NoMarkerKind, OpensNothingAndSendsNothing) {
    vesk::ScopedVirtualClock clock;
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
    vesk::setSetting(QStringLiteral("markers/serialDeviceTemplate"), QString::fromLocal8Bit(name));
    vesk::setSetting(QStringLiteral("markers/parallelPort"), QStringLiteral("simulated"));
    vesk::setSetting(QStringLiteral("markers/labjack"), QStringLiteral("simulated"));
    vesk::markers::clearSimulatedParallelWrites();
    vesk::labjack::simulatedU3().clearEvents();
    // goOneCalls is a running count, so it is read here and compared after the loop instead of
    // being expected to be zero.
    const int goOnes = vesk::labjack::simulatedU3().goOneCalls();

    for (int eeg : {0, 5, -1}) {
        const double t0 = clock->nowMs();
        const TaskMarkers markers(eeg);
        markers.start();
        markers.send(1);
        markers.send(QStringLiteral("5"));
        // The virtual clock only moves when something waits on it, so an unchanged time shows that
        // no marker wait happened.
        EXPECT_EQ(clock->nowMs(), t0) << "no marker wait for EEG " << eeg;
    }
    EXPECT_EQ(form->ports.ComFile, vesk::markers::kInvalidPort);
    EXPECT_EQ(form->ports.h, nullptr);
    EXPECT_EQ(form->ports.lngHandle, 0);
    EXPECT_TRUE(vesk::markers::simulatedParallelWrites().empty());
    EXPECT_EQ(vesk::labjack::simulatedU3().goOneCalls(), goOnes);
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
    EXPECT_TRUE(form->errormemo->toPlainText().isEmpty());
    EXPECT_TRUE(form->StatusLabel->text().isEmpty());
    // EEGedit still reads 1 after sends of 1 and of 5, so the 5 never reached it.
    EXPECT_EQ(form->EEGedit->text(), "1");
    ::close(master);
    ::close(slave);
}

// serialparallel picks the write by its argument; other values do nothing.
TEST_F(NoMarkerKind, SerialParallelWritesOnlyForZeroAndOne) {
    vesk::ScopedVirtualClock clock;
    vesk::setSetting(QStringLiteral("markers/parallelPort"), QStringLiteral("simulated"));
    // Clearing the log after opening the port leaves only the writes made by serialparallel.
    form->ports.h = vesk::markers::OpenParPort(1);
    vesk::markers::clearSimulatedParallelWrites();
    for (int whichport : {2, -1, 7})
        form->serialparallel(whichport);
    EXPECT_TRUE(vesk::markers::simulatedParallelWrites().empty());
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
    form->serialparallel(1);
    // Argument 1 makes six simulated parallel writes.
    EXPECT_EQ(vesk::markers::simulatedParallelWrites().size(), 6u);
    form->serialparallel(0); // no serial port open: logged, nothing raised
    EXPECT_EQ(form->Memo1->toPlainText().split(QLatin1Char('\n')).last(), "Sent text to comm port:  1");
}

} // namespace
