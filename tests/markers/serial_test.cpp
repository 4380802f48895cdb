/*
 * Tests serial marker output against a pseudo-terminal: the fixture points the device template at
 * the pty's path, so whatever port number is used opens it. Each test then drives TaskMarkers or
 * the form's port controls and reads back from the pty what reached the line. The checks cover the
 * exact bytes sent with and without CR LF, a second task reusing the open port, reopening after a
 * close, and quiet failure on a missing device or a regular file. They also cover how a port
 * number maps to a device path and the digits-only rule of the number box.
 */
#include "app/dialogs.h"
#include "markerfixture.h"
#include "markers/comport.h"
#include "markers/parport.h"
#include "markers/taskmarkers.h"
#include "support/pty.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QValidator>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using vesk::markers::TaskMarkers;
using vesk::test::Pty;

namespace {

// Every test here reads through the pty, so the ASSERT in SetUp ends the test early if the pty has
// no path rather than letting the template name nothing.
class SerialMarkers : public vesk::test::MarkerFormTest {
  protected:
    void SetUp() override {
        MarkerFormTest::SetUp();
        ASSERT_FALSE(pty.path().isEmpty());
        // A template without %1 names this one device whatever the port number.
        vesk::setSetting(QStringLiteral("markers/serialDeviceTemplate"), pty.path());
    }
    // The pty is a member, so it lives for the whole test and the path written into the template
    // stays valid until the test ends.
    Pty pty;
};

TEST_F(SerialMarkers, TaskMarkerArrivesAsTheExactBytes) {
    struct Case {
        int crlfItem; // 0 "Yes", 1 "No"
        const char *code;
        QByteArray bytes;
    };
    // Each case pairs a code and a CR LF choice with the bytes expected; the empty code with CR LF
    // on still sends the line ending alone, so the ending does not depend on there being a code.
    const Case cases[] = {
        {1, "1", QByteArray("\x31", 1)},
        {0, "1", QByteArray("\x31\x0D\x0A", 3)},
        {1, "10", QByteArray("10")},
        {0, "", QByteArray("\r\n")},
    };
    // The value 1 selects the serial kind (see the kind test in the task marker tests); start()
    // sets the port up, which the status label then reports.
    const TaskMarkers markers(1);
    markers.start();
    EXPECT_EQ(form->StatusLabel->text(), "Port setup");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        form->RadioGroup1->setItemIndex(c.crlfItem);
        markers.send(QString::fromLatin1(c.code));
        // Reading exactly the expected count and then requiring nothing pending means an extra
        // trailing byte fails this case instead of spilling into the next one.
        EXPECT_EQ(pty.read(static_cast<int>(c.bytes.size())), c.bytes);
        EXPECT_TRUE(pty.pending().isEmpty()) << "nothing follows the marker";
        // The log line shows the code as text, so it is the same whichever CR LF choice was made.
        EXPECT_EQ(ioLines().last(),
                  QStringLiteral("Sent text to comm port:  ") + QString::fromLatin1(c.code));
    }
    // The set-up made the line raw: a line feed is not turned into CR LF on the way.
    form->RadioGroup1->setItemIndex(1);
    markers.send(QStringLiteral("\n"));
    EXPECT_EQ(pty.read(1), QByteArray("\n"));
}

TEST_F(SerialMarkers, NumericCodeIsSentAsDecimalText) {
    const TaskMarkers markers(1);
    markers.start();
    // An int code goes out as its decimal digits: 12 gives the two bytes of the text 12, not one
    // byte of value 12.
    markers.send(12);
    EXPECT_EQ(pty.read(2), QByteArray("12"));
    EXPECT_EQ(form->EEGedit->text(), "1"); // sent straight to the port, not typed into the bench
}

// Each TaskMarkers(1) here is a temporary; the port state is kept in the form, so a fresh object
// still writes to the port opened by an earlier one.
TEST_F(SerialMarkers, SecondTaskOnTheSamePortKeepsMarkersFlowing) {
    TaskMarkers(1).start();
    const int first = form->ports.ComFile;
    TaskMarkers(1).send(1);
    TaskMarkers(1).start(); // the next task opens the port again
    EXPECT_EQ(form->StatusLabel->text(), "Port setup");
    // The second start() keeps the same descriptor instead of opening another, so the code sent
    // before it and the one sent after it both arrive, in order, as 12.
    EXPECT_EQ(form->ports.ComFile, first);
    TaskMarkers(1).send(2);
    EXPECT_EQ(pty.read(2), QByteArray("12"));
}

TEST_F(SerialMarkers, ClosedPortIsOpenedAgainByTheNextTask) {
    TaskMarkers(1).start();
    // Item 0 of the close group followed by its click handler closes the port and sets ComFile
    // back to kInvalidPort; the next start() must then open the device afresh for 7 to arrive.
    form->closeportRgroup->setItemIndex(0);
    form->closeportRgroupClick();
    EXPECT_EQ(form->StatusLabel->text(), "Closed Com port");
    EXPECT_EQ(form->ports.ComFile, vesk::markers::kInvalidPort);
    TaskMarkers(1).start();
    TaskMarkers(1).send(7);
    EXPECT_EQ(pty.read(1), QByteArray("7"));
}

TEST_F(SerialMarkers, MissingDeviceFailsQuietlyAndTheTaskGoesOn) {
    // The path lies inside the temporary home and is never created, so every open attempt fails.
    vesk::setSetting(QStringLiteral("markers/serialDeviceTemplate"),
                     home.file(QStringLiteral("no-such-tty")));
    // The dialogs object records every dialog shown; its empty log at the end shows that the
    // failed open, the failed setup and the send on a closed port raised none.
    vesk::ui::ScriptedDialogs dialogs;
    form->OpenportRadioG->setItemIndex(0);
    form->OpenportRadioGClick();
    EXPECT_EQ(form->StatusLabel->text(), "open port FAILED");
    // Port setup with no open port reports failure and leaves ComFile invalid.
    form->NportsetupbtnClick();
    EXPECT_EQ(form->StatusLabel->text(), "Port setup FAILED");
    EXPECT_EQ(form->ports.ComFile, vesk::markers::kInvalidPort);
    TaskMarkers(1).send(1);
    EXPECT_TRUE(dialogs.log().empty());
}

TEST_F(SerialMarkers, RegularFileIsNotTakenForAPort) {
    const QString file = home.file(QStringLiteral("plain.txt"));
    // Creates an empty regular file; its size is still 0 after the send, so nothing was written
    // into it.
    QFile(file).open(QIODevice::WriteOnly);
    vesk::setSetting(QStringLiteral("markers/serialDeviceTemplate"), file);
    TaskMarkers(1).start();
    EXPECT_EQ(form->ports.ComFile, vesk::markers::kInvalidPort);
    TaskMarkers(1).send(1);
    EXPECT_EQ(QFileInfo(file).size(), 0);
}

// Goes through clicks on the widgets themselves rather than calling the click handlers directly.
TEST_F(SerialMarkers, ExperimenterOpensWritesAndClosesWithTheControls) {
    form->OpenportRadioG->button(0)->click();
    EXPECT_EQ(form->StatusLabel->text(), "opened port");
    form->Nportsetupbtn->click();
    EXPECT_EQ(form->StatusLabel->text(), "Port setup");
    form->EEGedit->setText(QStringLiteral("ab"));
    form->writeportRadioG->button(0)->click();
    form->writeportRadioG->button(0)->click(); // the same choice again writes again
    EXPECT_EQ(pty.read(4), QByteArray("abab"));
    form->writeportRadioG->button(2)->click(); // "Reset" writes nothing
    EXPECT_TRUE(pty.pending().isEmpty());
    // Bytes written on the master side are what the form's serial port reads back.
    ASSERT_EQ(::write(pty.master(), "xyz", 3), 3);
    EXPECT_EQ(form->ports.ReadText(160, 1000), QByteArray("xyz"));
    form->closeportRgroup->button(0)->click();
    EXPECT_EQ(form->StatusLabel->text(), "Closed Com port");
    EXPECT_EQ(form->ports.ComFile, vesk::markers::kInvalidPort);
}

// With no template the default maps port N to /dev/ttyS(N-1), e.g. 3 gives /dev/ttyS2; a template
// with %1 takes N-1 the same way, and one without %1 is used as it stands. Text that is not plain
// digits (empty, a path, a sign, a leading blank) gives an empty path.
TEST(SerialDevicePath, NumberMapsThroughTheTemplateAndOnlyDigitsPass) {
    vesk::test::TempHome home;
    struct Case {
        const char *templ, *number, *path;
    };
    const Case cases[] = {
        {nullptr, "3", "/dev/ttyS2"},
        {nullptr, "1", "/dev/ttyS0"},
        {"/dev/ttyUSB%1", "1", "/dev/ttyUSB0"},
        {"/dev/ttyACM0", "3", "/dev/ttyACM0"},
        {nullptr, "", ""},
        {nullptr, "3/../../x", ""},
        {nullptr, "-1", ""},
        {nullptr, " 3", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.templ ? c.templ : "default") + " " + c.number);
        // A null template means the setting is removed, so the default mapping applies to that
        // case.
        if (c.templ)
            vesk::setSetting(QStringLiteral("markers/serialDeviceTemplate"), QString::fromLatin1(c.templ));
        else
            vesk::settings().remove(QStringLiteral("markers/serialDeviceTemplate"));
        EXPECT_EQ(vesk::markers::serialDevicePath(QString::fromLatin1(c.number)),
                  QString::fromLatin1(c.path));
    }
}

TEST_F(SerialMarkers, NumberBoxAcceptsDigitsOnly) {
    // The number box's validator must accept digits only, matching the rule of serialDevicePath.
    const QValidator *v = form->Edit1->validator();
    ASSERT_NE(v, nullptr);
    struct Case {
        const char *text;
        bool acceptable;
    };
    for (const Case c :
         {Case{"3", true}, Case{"12", true}, Case{"3a", false}, Case{"../3", false}, Case{"%1", false}}) {
        QString t = QString::fromLatin1(c.text);
        // validate needs a cursor position; 0 is passed and whatever it is changed to is not
        // looked at.
        int pos = 0;
        EXPECT_EQ(v->validate(t, pos) == QValidator::Acceptable, c.acceptable) << c.text;
    }
}

} // namespace
