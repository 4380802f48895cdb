// The bench's receiver: line cutting, values, hexadecimal log, and the Test Sync
// page fed by a pseudo-terminal and by a TCP server on the loopback, in virtual time.
#include "app/clock.h"
#include "markerfixture.h"
#include "markers/receiver.h"
#include "support/pty.h"

#include <QComboBox>
#include <QFile>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QValueAxis>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace vesk::markers;

namespace {

// Feeds packets through takeLines with one buffer and one skipLf flag, the way a receiver does
// across reads. Lines come out without their endings, and the unended tail stays in the buffer.
TEST(ReceiverLines, CutAtCrCrLfAndLf) {
    struct Case {
        std::vector<QByteArray> packets;
        QList<QByteArray> lines;
        QByteArray rest;
    };
    const Case cases[] = {
        {{"a,b\r\nc,d\r\n"}, {"a,b", "c,d"}, ""},
        {{"a\rb\rpart"}, {"a", "b"}, "part"},
        {{"a\nb\npart"}, {"a", "b"}, "part"}, // a sender that ends lines with LF only
        {{"a\r", "\nb\r\n"}, {"a", "b"}, ""}, // CR LF split over two packets: no empty line
        {{"\r\n\r\n", "x"}, {}, "x"},
        {{"no end yet"}, {}, "no end yet"},
    };
    for (const Case &c : cases) {
        QByteArray buffer;
        // skipLf carries over between calls: a CR at the end of one packet stops the LF that
        // starts the next from making a line. The double CR LF case shows that empty lines are
        // never returned.
        bool skipLf = false;
        QList<QByteArray> lines;
        for (const QByteArray &p : c.packets) {
            buffer.append(p);
            lines += takeLines(buffer, skipLf);
        }
        // The first packet names the failing case.
        EXPECT_EQ(lines, c.lines) << c.packets.front().constData();
        EXPECT_EQ(buffer, c.rest);
    }
}

// Field 5 is the photo-sensor value, field 15 + k the marker of "Analog Marker to Plot" k + 1.
TEST(ReceiverLines, ValuesFromTheirFields) {
    struct Case {
        QByteArray line;
        int markerIndex, photo, marker;
        QString shown;
    };
    const QByteArray seventeen = "0,1,2,3,4,7,6,7,8,9,10,11,12,13,14,15,3";
    // Field 5 holds 7 and field 15 holds 15, with 3 in field 16. So marker index 1 reads 3, index
    // 0 reads 15, and index 2 asks for field 17, which is missing.
    const Case cases[] = {
        {seventeen, 1, 7, 3, QString::fromLatin1(seventeen)},
        {seventeen, 0, 7, 15, QString::fromLatin1(seventeen)},
        {seventeen, 2, 7, kMissingValue, QString::fromLatin1(seventeen)}, // no field 17
        {"0,1,2,3,4,x,6,7,8,9,10,11,12,13,14,15,3", 1, kMissingValue, 3, {}},
        {"1,2\t,3\x01", 1, kMissingValue, kMissingValue, QStringLiteral("1,2,3")}, // only 32-126 kept
    };
    // When the expected text is left empty, the displayed line is not compared.
    for (const Case &c : cases) {
        const SyncSample s = parseSyncLine(c.line, c.markerIndex);
        EXPECT_EQ(s.photo, c.photo) << c.line.constData();
        EXPECT_EQ(s.marker, c.marker) << c.line.constData();
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(s.line, c.shown);
        }
    }
}

TEST(ReceiverLines, HexLogSixteenCharactersALine) {
    const QTime t(13, 4, 5, 67);
    // The explicit length keeps all twenty bytes. Sixteen fit on a line, so the second line holds
    // '1', a space, CR and LF. These show as "1..." in a text column padded to sixteen.
    const QStringList got = hexLogLines(QByteArray("0123456789ABCDEF1 \r\n", 20), t);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0], "0123456789ABCDEF 13:04:05.067 R  "
                      "[30][31][32][33][34][35][36][37][38][39][41][42][43][44][45][46]");
    EXPECT_EQ(got[1], "1...             13:04:05.067 R  [31][20][0D][0A]");
}

// The form's receiver under a virtual clock: the poll timer fires as time moves.
class SyncPage : public vesk::test::MarkerFormTest {
  protected:
    void SetUp() override {
        MarkerFormTest::SetUp();
        // A 5 ms poll interval. Reset then restores the plot defaults that the last test checks.
        form->TimerIntCombo->setCurrentText(QStringLiteral("5"));
        form->ResetBtnClick();
        // Item 0 is the serial connection. The socket tests use item 1.
        form->ConnectionRadio->setItemIndex(0);
        // A fixed time stamps every hex log line with 10:00:00.000, so log lines can be matched
        // exactly.
        form->receiver.now = [] { return QTime(10, 0); };
        // Item 3 shows both the data list and the log list.
        form->ShowRadio->setItemIndex(3);
    }
    // Every test ends disconnected, whether or not it connected.
    void TearDown() override { form->DisconnectBtnClick(); }

    // Waits (really) until the receiver's descriptor has data, then one poll interval.
    void poll() {
        // The bytes arrive from a real descriptor outside the virtual clock. So the wait is real
        // first, and then one poll interval runs on the virtual clock.
        pollfd pfd{form->receiver.descriptor(), POLLIN, 0};
        ::poll(&pfd, 1, 1000);
        clock->runFor(form->receiver.pollIntervalMs);
    }
    QStringList data() const { return form->DataList->toPlainText().split('\n', Qt::SkipEmptyParts); }
    QStringList log() const { return form->LogList->toPlainText().split('\n', Qt::SkipEmptyParts); }

    vesk::ScopedVirtualClock clock;
};

void writeAll(int fd, const QByteArray &bytes) {
    // A short write fails the assertion, so no test goes on with a partly sent packet.
    ASSERT_EQ(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
}

TEST_F(SyncPage, SerialLinesReachTheListsAndCharts) {
    vesk::test::Pty pty;
    form->SyncPortCombo->setCurrentText(pty.path()); // typed: pseudo-terminals are not listed
    form->BaudCombo->setCurrentText(QStringLiteral("9600"));
    form->ConnectBtn->click();
    // On failure the log is printed to show why the open failed.
    ASSERT_TRUE(form->receiver.connected()) << log().join('\n').toStdString();
    EXPECT_EQ(log().last(), "Port opened OK");
    EXPECT_FALSE(form->ConnectBtn->isEnabled());
    EXPECT_TRUE(form->DisconnectBtn->isEnabled());
    EXPECT_TRUE(form->SendBtn->isEnabled());

    // One write carries a line ended by CR LF and a line ended by LF only. Both must arrive as
    // data lines.
    writeAll(pty.master(),
             "0,1,2,3,4,7,6,7,8,9,10,11,12,13,14,15,3\r\n0,1,2,3,4,x,6,7,8,9,10,11,12,13,14,15,3\n");
    poll();
    EXPECT_EQ(data(), (QStringList{"0,1,2,3,4,7,6,7,8,9,10,11,12,13,14,15,3",
                                   "0,1,2,3,4,x,6,7,8,9,10,11,12,13,14,15,3"}));
    // A hex log line holds only the first sixteen characters of the data, stamped with the fixed
    // time.
    EXPECT_TRUE(log().contains("0,1,2,3,4,7,6,7, 10:00:00.000 R  "
                               "[30][2C][31][2C][32][2C][33][2C][34][2C][37][2C][36][2C][37][2C]"));
    // The first line plots P = 7, M = 3; the second (no photo value) plots nothing.
    ASSERT_EQ(form->PhotoSeries->count(), 1);
    // x is the point number and y is the value read.
    EXPECT_EQ(form->PhotoSeries->at(0), QPointF(1, 7));
    EXPECT_EQ(form->MarkerSeries->at(0), QPointF(1, 3));
    EXPECT_EQ(form->SyncStatus->text(), "Values to plot: 2 , -9 , 3 , 10000");

    form->DisconnectBtn->click();
    EXPECT_EQ(log().last(), "Port closed");
    EXPECT_TRUE(form->ConnectBtn->isEnabled());
    EXPECT_FALSE(form->DisconnectBtn->isEnabled());
}

// With "Timer Int" 25 ms a partial line is taken after 2000 / 25 = 80 polls without data.
TEST_F(SyncPage, PartialLineFlushedAfterTheNumberOfPolls) {
    vesk::test::Pty pty;
    form->TimerIntCombo->setCurrentText(QStringLiteral("25"));
    form->SyncPortCombo->setCurrentText(pty.path());
    form->ConnectBtn->click();
    ASSERT_TRUE(form->receiver.connected());
    // The 25 typed into Timer Int becomes the poll interval on connect.
    EXPECT_EQ(form->receiver.pollIntervalMs, 25);
    writeAll(pty.master(), "1,2,3,4,5,6");
    poll(); // the packet
    EXPECT_TRUE(data().isEmpty());
    // Seventy-nine quiet intervals after the packet's own poll still leave the text buffered.
    clock->runFor(79 * 25);
    EXPECT_TRUE(data().isEmpty()) << "79 quiet polls";
    clock->runFor(25);
    EXPECT_EQ(data(), QStringList{"1,2,3,4,5,6"});
    // Flushing also empties GlobStr, so the text is not taken twice.
    EXPECT_TRUE(form->receiver.GlobStr.isEmpty());
}

// Whenever the point number reaches a multiple of the window, both charts drop that
// many points and their x axes move on.
TEST_F(SyncPage, ChartsKeepOneWindow) {
    vesk::test::Pty pty;
    form->WindowCombo->setCurrentText(QStringLiteral("10"));
    form->SyncPortCombo->setCurrentText(pty.path());
    form->ConnectBtn->click();
    ASSERT_TRUE(form->receiver.connected());
    QByteArray lines;
    for (int i = 1; i <= 13; ++i)
        lines += "0,0,0,0,0," + QByteArray::number(i % 10) + ",0,0,0,0,0,0,0,0,0,0,1\r\n";
    writeAll(pty.master(), lines);
    poll();
    EXPECT_EQ(data().size(), 13);
    // Point 10 reaches the window of 10, so points 1 to 10 are dropped and the x axis moves to 10
    // to 20. Points 11 to 13 remain, and the first has photo 11 % 10 = 1.
    ASSERT_EQ(form->PhotoSeries->count(), 3);
    EXPECT_EQ(form->PhotoSeries->at(0), QPointF(11, 1));
    EXPECT_EQ(form->MarkerSeries->count(), 3);
    EXPECT_EQ(form->PhotoX->min(), 10);
    EXPECT_EQ(form->PhotoX->max(), 20);
}

// A sender that never ends a line: the buffer is cut at its cap.
TEST_F(SyncPage, ReceiveBufferHasACap) {
    vesk::test::Pty pty;
    form->SyncPortCombo->setCurrentText(pty.path());
    form->ConnectBtn->click();
    ASSERT_TRUE(form->receiver.connected());
    // Runs 100 bytes past the cap with no line end, written 1024 bytes at a time with a poll after
    // each write.
    const QByteArray run(kRecvBufferCap + 100, 'x');
    for (qsizetype at = 0; at < run.size(); at += 1024) {
        writeAll(pty.master(), run.mid(at, 1024));
        poll();
    }
    // Polls again, at most ten times, until about the last 100 bytes are buffered.
    for (int i = 0; i < 10 && form->receiver.GlobStr.size() < 100; ++i)
        poll();
    // The cut gives out exactly kRecvBufferCap bytes as one data line and keeps the rest buffered.
    EXPECT_LT(form->receiver.GlobStr.size(), kRecvBufferCap);
    ASSERT_EQ(data().size(), 1);
    EXPECT_EQ(data().first().size(), kRecvBufferCap);
}

TEST_F(SyncPage, ConnectFailuresAreLogged) {
    // An empty port name is refused before any open is tried.
    form->SyncPortCombo->setCurrentText(QString());
    form->ConnectBtn->click();
    EXPECT_EQ(log(), QStringList{"No port selected"});
    form->SyncPortCombo->setCurrentText(QStringLiteral("/nonexistent/tty"));
    form->ConnectBtn->click();
    // mid skips the earlier entries, so only the newest attempt's lines are compared; the earlier
    // attempts left three entries, which mid(3) skips below.
    EXPECT_EQ(log().mid(1), (QStringList{"Error doing Connect", "Port not opened"}));
    form->ConnectionRadio->setItemIndex(1);
    form->HostEdit->setText(QStringLiteral("127.0.0.1"));
    form->SocketPortEdit->setText(QStringLiteral("1")); // nothing listens there
    form->ConnectBtn->click();
    EXPECT_EQ(log().mid(3), (QStringList{"Error doing Connect", "Socket not opened"}));
    EXPECT_FALSE(form->receiver.connected());
    EXPECT_TRUE(form->ConnectBtn->isEnabled());
}

// A TCP server on 127.0.0.1 sends the stream; closing it ends the connection.
TEST_F(SyncPage, SocketFromALoopbackServer) {
    const int server = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // Port 0 from the zeroed address lets the system pick a free loopback port, which getsockname
    // reads back.
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    ASSERT_EQ(::getsockname(server, reinterpret_cast<sockaddr *>(&addr), &len), 0);

    form->ConnectionRadio->setItemIndex(1);
    form->HostEdit->setText(QStringLiteral("127.0.0.1"));
    form->SocketPortEdit->setText(QString::number(ntohs(addr.sin_port)));
    form->ConnectBtn->click();
    ASSERT_TRUE(form->receiver.connected());
    EXPECT_EQ(log().last(), "Socket opened OK");
    // Accepting after Connect works because the listen backlog of one already holds the
    // connection.
    const int peer = ::accept(server, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    writeAll(peer, "0,0,0,0,0,4,0,0,0,0,0,0,0,0,0,0,2\r\n0,0,0,0,0,5");
    poll();
    EXPECT_EQ(data(), QStringList{"0,0,0,0,0,4,0,0,0,0,0,0,0,0,0,0,2"});
    EXPECT_EQ(form->PhotoSeries->count(), 1);
    ::close(peer);
    // Closing the peer ends the stream. The next poll flushes the unended tail as a line and then
    // disconnects.
    poll();
    EXPECT_EQ(data().last(), "0,0,0,0,0,5") << "what came last still counts";
    EXPECT_FALSE(form->receiver.connected());
    EXPECT_EQ(log().last(), "Socket closed");
    EXPECT_TRUE(form->ConnectBtn->isEnabled());
    ::close(server);
}

TEST_F(SyncPage, SaveWritesBothListsIntoTheProgramFolder) {
    vesk::test::Pty pty;
    form->SyncPortCombo->setCurrentText(pty.path());
    form->ConnectBtn->click();
    writeAll(pty.master(), "a,b\r\n");
    poll();
    form->FilenameEdit->setText(QStringLiteral("../elsewhere/out.txt")); // only the name counts
    form->SaveBtn->click();
    // The data list is written one entry per line, with LF endings.
    QFile dataFile(home.file(QStringLiteral("out.txt")));
    ASSERT_TRUE(dataFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(dataFile.readAll(), "a,b\n");
    // The hex log goes to a fixed name in the same folder and keeps the raw CR LF as [0D][0A].
    QFile logFile(home.file(QStringLiteral("veskportoutLog.txt")));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(logFile.readAll().contains("[61][2C][62][0D][0A]"));
}

// "What to show" picks the lists; "Reset" restores the plot settings; "Auto" lifts the limit.
TEST_F(SyncPage, ShowChoicesResetAndAutoAxes) {
    struct Case {
        int item;
        bool data, log;
    };
    for (const Case c :
         {Case{0, false, false}, Case{1, true, false}, Case{2, false, true}, Case{3, true, true}}) {
        form->ShowRadio->button(c.item)->click();
        EXPECT_EQ(!form->DataList->isHidden(), c.data) << c.item;
        EXPECT_EQ(!form->LogList->isHidden(), c.log) << c.item;
    }
    form->PhotoAxisCombo->setCurrentText(QStringLiteral("Auto"));
    form->MarkerAxisCombo->setCurrentText(QStringLiteral("100"));
    form->WindowCombo->setCurrentText(QStringLiteral("100"));
    form->AnalogCombo->setCurrentText(QStringLiteral("7"));
    // Auto sets the photo limit to 1000000.
    EXPECT_EQ(form->receiver.plot.photoMax, 1000000);
    EXPECT_EQ(form->receiver.plot.markerMax, 100);
    EXPECT_EQ(form->receiver.plot.windowSize, 100);
    // Analog marker 7 is stored counting from zero, as 6.
    EXPECT_EQ(form->receiver.plot.markerIndex, 6);
    form->ResetBtn->click();
    // Reset restores the combo box text as well as the plot values, and the y axes follow the
    // restored limits.
    EXPECT_EQ(form->PhotoAxisCombo->currentText(), "20");
    EXPECT_EQ(form->receiver.plot.photoMax, 20);
    EXPECT_EQ(form->receiver.plot.markerMax, 10);
    EXPECT_EQ(form->receiver.plot.windowSize, 10000);
    EXPECT_EQ(form->receiver.plot.markerIndex, 1);
    EXPECT_EQ(form->PhotoY->max(), 20);
    EXPECT_EQ(form->MarkerY->max(), 10);
}

} // namespace
