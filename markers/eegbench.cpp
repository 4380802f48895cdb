// The bench pages of the marker form: LabJack tests, the receiver with its lists
// and charts, the joystick check and the timing check.
#include "app/clock.h"
#include "app/dialogs.h"
#include "app/forms.h"
#include "app/kelpounit.h"
#include "app/settings.h"
#include "data/dbform.h"
#include "markers/eegform.h"
#include "markers/labjackchains.h"
#include "markers/radiogroup.h"
#include "markers/timingcheck.h"
#include "tasks/kit/tasktimer.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPen>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace vesk::markers;

namespace {
// The limit applies to every list made by list(), so the joystick and timing lists drop their
// oldest lines past this count as well.
constexpr int kListLines = 100000; // the receiver's lists keep their last lines
// Stored as the receiver's plot maximum when an axis combo reads "Auto"; the chart's own y axis
// then starts at 1 and is raised by the plot sink as larger values arrive.
constexpr int kAutoAxisMax = 1000000;
// Each wait for the printer port to take more bytes lasts at most this long; a single wait that
// ends without room stops the write.
constexpr int kPrinterByteTimeoutMs = 600;
// Total of all waits in printerTest; every poll subtracts its full allowance, so 25 waits of 600
// ms use up the 15000 ms budget.
constexpr int kPrinterTotalTimeoutMs = 15000;
// Used when the Filename box yields no file name; programFile places it in the program folder.
const char *const kDefaultDataFile = "veskportout.txt";
const char *const kDefaultLogFile = "veskportoutLog.txt";

// Creates a line edit owned by parent and sets its object name from the Latin-1 name.
QLineEdit *edit(QWidget *parent, const char *name, const char *text) {
    auto *e = new QLineEdit(QString::fromLatin1(text), parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Same pattern as edit(): the button belongs to parent and carries the given object name.
QPushButton *button(QWidget *parent, const char *name, const char *caption) {
    auto *b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// addItems on an empty combo selects the first item; setCurrentText then moves the selection only
// when an item matches, so an unmatched text leaves item 0 chosen.
QComboBox *combo(QWidget *parent, const char *name, const QStringList &items, const QString &current) {
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    c->setCurrentText(current);
    return c;
}

// Read-only, unwrapped log list that keeps at most kListLines lines, discarding the oldest first.
QPlainTextEdit *list(QWidget *parent, const char *name) {
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    m->setMaximumBlockCount(kListLines);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

// Turns the integers into their decimal texts, in the order given, for combo and radio items.
QStringList numbers(std::initializer_list<int> values) {
    QStringList out;
    for (const int v : values)
        out << QString::number(v);
    return out;
}

// Fills all four out-parameters with new objects; the series, the axes and the chart end up held
// by the chart and the view rather than by the caller.
void chartOf(QChartView *&view, QLineSeries *&series, QValueAxis *&x, QValueAxis *&y, const QString &title) {
    auto *chart = new QChart;
    chart->setTitle(title);
    chart->legend()->hide();
    series = new QLineSeries;
    // Keeps the series on the ordinary QPainter drawing path instead of an OpenGL overlay.
    series->setUseOpenGL(false);
    chart->addSeries(series);
    x = new QValueAxis;
    y = new QValueAxis;
    // Both axis lines are drawn one pixel wide.
    for (QValueAxis *a : {x, y}) {
        QPen pen = a->linePen();
        pen.setWidth(1);
        a->setLinePen(pen);
    }
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // attachAxis works only once the series and the axes are already in the chart, hence addSeries
    // and addAxis come first.
    series->attachAxis(x);
    series->attachAxis(y);
    view = new QChartView(chart);
}

// The file a name box names, in the program folder.
QString programFile(const QString &name, const char *fallback) {
    // fileName() drops any folder part, so "../x/data.txt" becomes "data.txt"; a blank name or one
    // ending in a slash, such as "logs/", yields an empty name and the fallback is used.
    const QString base = QFileInfo(name.trimmed()).fileName();
    return vesk::homePath(base.isEmpty() ? QString::fromLatin1(fallback) : base);
}

// QSaveFile writes to a temporary and replaces the target only on commit(); if open or write
// fails, commit is never reached and the existing file stays as it was.
bool saveText(const QString &path, const QString &text) {
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Text) && f.write(text.toUtf8()) >= 0 && f.commit();
}
} // namespace

// Parses the box text; when that fails it logs the bad text and returns fallback, so a pin offset
// box holding "abc" gives 7 to callers passing 7.
int TEEGform::intBox(QLineEdit *box, int fallback) {
    const auto v = StrToInt(box->text());
    if (v) return *v;
    labjackLog(notAnIntegerText(box->text()));
    return fallback;
}

// ---- IO settings page: the bench's buttons ----

void TEEGform::buildBenchIo() {
    // The IO settings page must already have a QVBoxLayout, since qobject_cast yields null for any
    // other layout; the new row goes in at position 3.
    QWidget *p = IOsettingsPage;
    PortoutEdit = edit(p, "PortoutEdit", "");
    SendCharBtn = button(p, "SendCharBtn", "Send character");
    ReadComBtn = button(p, "ReadComBtn", "Read from com port");
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Portout Character"), p));
    row->addWidget(PortoutEdit);
    row->addWidget(SendCharBtn);
    row->addWidget(ReadComBtn);
    qobject_cast<QVBoxLayout *>(p->layout())->insertLayout(3, row);
    connect(SendCharBtn, &QPushButton::clicked, this, &TEEGform::SendCharBtnClick);
    connect(ReadComBtn, &QPushButton::clicked, this, &TEEGform::ReadComBtnClick);
}

// ---- LabJack page ----

void TEEGform::buildBenchLabjack() {
    // Like buildBenchIo, this expects LabjackPage to have a vertical layout already and inserts
    // into it.
    QWidget *p = LabjackPage;
    intertrainLE = edit(p, "intertrainLE", "10");
    resetlabjackbtn = button(p, "resetlabjackbtn", "Reset Labjack");
    dac0onbtn = button(p, "dac0onbtn", "DAC0 on");
    dac0offbtn = button(p, "dac0offbtn", "DAC0 off");
    multpinbtn = button(p, "multpinbtn", "Mult Pin on / off");
    multsquarebtn = button(p, "multsquarebtn", "Mult Pin square wave");
    writevaluebtn = button(p, "writevaluebtn", "Write Value Toggle");
    timerbtn = button(p, "timerbtn", "Timer");
    // Items 0, 5, 10, 100 and 1000 start with nothing selected and must stay in step with kCounts
    // in chainRadioClick.
    chainRadio = new RadioGroup(QStringLiteral("chainRadio"),
                                QStringLiteral("Write a chain of values seperated by Iner train"),
                                numbers({0, 5, 10, 100, 1000}), -1, p);
    auto *pilot = new QGroupBox(QStringLiteral("Pilot"), p);
    pilot->setObjectName(QStringLiteral("PilotGroup"));
    pilotDurationEdit = edit(pilot, "pilotDurationEdit", "500");
    pilotLagEdit = edit(pilot, "pilotLagEdit", "1000");
    pilotOffsetEdit = edit(pilot, "pilotOffsetEdit", "0");
    // picchainRadioClick maps index 0 to the tick timer and any other index to the performance
    // timer; index 1 is the default.
    pilotTimerRadio =
        new RadioGroup(QStringLiteral("pilotTimerRadio"), QStringLiteral("Timer"),
                       {QStringLiteral("GetTick(old)"), QStringLiteral("Performance(new)")}, 1, pilot);
    // Index 0 ("Yes") is the default and turns refresh on in picchainRadioClick.
    pilotRefreshRadio = new RadioGroup(QStringLiteral("pilotRefreshRadio"), QStringLiteral("Refresh"),
                                       {QStringLiteral("Yes"), QStringLiteral("No")}, 0, pilot);
    // Defaults to index 1 ("No"), so picture chains send no markers unless this is changed.
    pilotMarkersRadio = new RadioGroup(QStringLiteral("pilotMarkersRadio"), QStringLiteral("Markers"),
                                       {QStringLiteral("Yes"), QStringLiteral("No")}, 1, pilot);
    // These repetition counts must stay in step with kRepetitions in picchainRadioClick; nothing
    // is selected at first.
    picchainRadio =
        new RadioGroup(QStringLiteral("picchainRadio"), QStringLiteral("Show pic and send marker as  chain "),
                       numbers({1, 5, 10, 100, 500}), -1, pilot);
    auto *pilotFields = new QFormLayout;
    pilotFields->addRow(QStringLiteral("Duration"), pilotDurationEdit);
    pilotFields->addRow(QStringLiteral("Lag"), pilotLagEdit);
    pilotFields->addRow(QStringLiteral("Offset"), pilotOffsetEdit);
    auto *pilotLayout = new QHBoxLayout(pilot);
    pilotLayout->addLayout(pilotFields);
    pilotLayout->addWidget(pilotTimerRadio);
    pilotLayout->addWidget(pilotRefreshRadio);
    pilotLayout->addWidget(pilotMarkersRadio);
    pilotLayout->addWidget(picchainRadio);

    // Parented to the form rather than the page and kept out of every layout, so the picture chain
    // and the timing check can place it anywhere with setGeometry; it stays hidden between runs.
    PicPanel = new QLabel(this);
    PicPanel->setObjectName(QStringLiteral("PicPanel"));
    PicPanel->setAlignment(Qt::AlignCenter);
    PicPanel->setStyleSheet(QStringLiteral("background: black"));
    PicPanel->hide();

    auto *buttons = new QGridLayout;
    const QList<QPushButton *> all{resetlabjackbtn, dac0onbtn,     dac0offbtn, multpinbtn,
                                   multsquarebtn,   writevaluebtn, timerbtn};
    // Four columns: index i goes to row i / 4 and column i % 4, so the seven buttons fill row 0
    // and the first three cells of row 1 (timerbtn at row 1, column 2).
    for (int i = 0; i < all.size(); ++i)
        buttons->addWidget(all[i], i / 4, i % 4);
    auto *chainRow = new QHBoxLayout;
    chainRow->addWidget(new QLabel(QStringLiteral("Inter train Time (ms)"), p));
    chainRow->addWidget(intertrainLE);
    chainRow->addWidget(chainRadio, 1);
    auto *page = qobject_cast<QVBoxLayout *>(p->layout());
    // Each insert moves later items down, so doing them in this order leaves the buttons at 2, the
    // chain row at 3 and the pilot group at 4.
    page->insertLayout(2, buttons);
    page->insertLayout(3, chainRow);
    page->insertWidget(4, pilot);

    connect(resetlabjackbtn, &QPushButton::clicked, this, &TEEGform::resetlabjackbtnClick);
    // Both DAC buttons share dacClick and differ only in the flag passed.
    connect(dac0onbtn, &QPushButton::clicked, this, [this] { dacClick(true); });
    connect(dac0offbtn, &QPushButton::clicked, this, [this] { dacClick(false); });
    connect(multpinbtn, &QPushButton::clicked, this, &TEEGform::multpinbtnClick);
    connect(multsquarebtn, &QPushButton::clicked, this, &TEEGform::multsquarebtnClick);
    connect(writevaluebtn, &QPushButton::clicked, this, &TEEGform::writevaluebtnClick);
    connect(timerbtn, &QPushButton::clicked, this, &TEEGform::timerbtnClick);
    connect(chainRadio, &RadioGroup::Click, this, &TEEGform::chainRadioClick);
    connect(picchainRadio, &RadioGroup::Click, this, &TEEGform::picchainRadioClick);
}

// Records the tick, then acts according to the write mode; the channel is the pin offset plus the
// pin, so pin 2 with the default offset 7 gives channel 9.
void TEEGform::PinBoxClick(int pin, bool on) {
    setPinFlag(pin, on);
    const long channel = intBox(pinoffsetLedit, 7) + pin;
    switch (writemoderadio->ItemIndex()) {
    case SingleBitOnOff:
        setPinLine(ports, channel, on);
        break;
    case SingleBitSquare:
        // In square mode only a tick produces a pulse; an untick does nothing.
        if (!on) break;
        setPinFlag(pin, false); // the tick is undone: the line only pulses
        // The pulse length comes from the duration box, 5 when that box cannot be parsed.
        pinPulse(ports, channel, intBox(durationLedit, 5));
        break;
    default:
        break; // the other modes send when their buttons are pressed
    }
}

void TEEGform::resetlabjackbtnClick() {
    resetLabJack(ports);
}

void TEEGform::dacClick(bool on) {
    dacSwitch(ports, on);
}

void TEEGform::multpinbtnClick() {
    // The last argument is true only in the all-pins on/off write mode.
    multiPinOnOff(ports, Bitarray, writemoderadio->ItemIndex() == AllPinsOnOff);
}

void TEEGform::multsquarebtnClick() {
    zudojacksquare();
}

void TEEGform::writevaluebtnClick() {
    decitobit();
}

// Sends a chain of markers whose count is chosen by the radio item.
void TEEGform::chainRadioClick() {
    static const int kCounts[] = {0, 5, 10, 100, 1000};
    const int item = chainRadio->ItemIndex();
    // Covers the start-up state of no selection (-1) as well as any index outside kCounts.
    if (item < 0 || item >= static_cast<int>(std::size(kCounts))) return;
    // Here an unparsable value stops the chain completely, whereas intBox would have substituted a
    // default.
    const auto value = StrToInt(TickTotaledit->text());
    if (!value) {
        labjackLog(notAnIntegerText(TickTotaledit->text()) + QStringLiteral("; no marker sent"));
        return;
    }
    // The write mode radio is switched to all-pins square before the chain is sent.
    writemoderadio->setItemIndex(AllPinsSquare);
    // Arguments are the marker value, the count (item 2 gives 10), the pin offset, the pulse
    // duration and the inter-train time, with 7, 5 and 10 used for boxes that cannot be parsed.
    markerChain(ports, *value, kCounts[item], intBox(pinoffsetLedit, 7), intBox(durationLedit, 5),
                intBox(intertrainLE, 10));
    // Rewrites the box with the parsed value in plain decimal form.
    TickTotaledit->setText(QString::number(*value));
}

void TEEGform::timerbtnClick() {
    timerCheck(ports);
}

namespace {
// The timing chain's picture panel on the marker form.
class PanelPresenter final : public PictureChainPresenter {
  public:
    // Wraps the form and its picture panel for pictureChain; it owns neither pointer and exists
    // only during picchainRadioClick.
    PanelPresenter(QWidget *form, QLabel *panel) : form_(form), panel_(panel) {}
    bool loadPicture(const QString &name) override {
        // No study open: no picture (and no database box in every repetition).
        const bool study = DBform && DBform->ABSDatabase1 && DBform->ABSDatabase1->isConnected();
        const QImage image = study ? DBform->pictureByName(name) : QImage();
        // A missing picture, or no open study, leaves a message in the panel and returns false
        // instead of a picture.
        if (image.isNull()) {
            panel_->clear();
            panel_->setText(QStringLiteral("could not find ") + name + QStringLiteral(" Picture"));
            return false;
        }
        // The picture is scaled to the panel's current size with its aspect ratio kept; during a
        // chain the panel has been made square.
        panel_->setPixmap(QPixmap::fromImage(image).scaled(panel_->size(), Qt::KeepAspectRatio));
        return true;
    }
    void showPanel(bool visible) override {
        panel_->setVisible(visible);
        if (visible) panel_->raise();
        // repaint() paints immediately instead of queueing, so the change is drawn before the
        // chain moves to its next timed step.
        form_->repaint();
    }

  private:
    QWidget *form_;
    QLabel *panel_;
};
} // namespace

// Reads every setting from the boxes, shows the panel in its fixed chain position, runs the chain
// synchronously and then puts the panel and the value box back as they were.
void TEEGform::picchainRadioClick() {
    static const int kRepetitions[] = {1, 5, 10, 100, 500};
    const int item = picchainRadio->ItemIndex();
    if (item < 0 || item >= static_cast<int>(std::size(kRepetitions))) return;
    PictureChainSettings s;
    const QString valueText = TickTotaledit->text();
    // Unlike the intBox fields, an unparsable marker value quietly becomes 0 and nothing is
    // logged.
    s.value = StrToInt(valueText).value_or(0);
    s.interval = intBox(intertrainLE, 10);
    s.durationMs = intBox(pilotDurationEdit, 500);
    s.lagMs = intBox(pilotLagEdit, 1000);
    s.offsetMs = intBox(pilotOffsetEdit, 0);
    s.timer = pilotTimerRadio->ItemIndex() == 0 ? ChainTimer::Tick : ChainTimer::Performance;
    s.refresh = pilotRefreshRadio->ItemIndex() == 0;
    s.markers = pilotMarkersRadio->ItemIndex() == 0;
    s.repetitions = kRepetitions[item];
    s.pinOffset = intBox(pinoffsetLedit, 7);
    s.toggleMs = intBox(durationLedit, 5);
    // The write mode is switched to all-pins square only when markers are sent.
    if (s.markers) writemoderadio->setItemIndex(AllPinsSquare);

    // The panel's geometry is saved here so it can be restored after the chain.
    const QRect was = PicPanel->geometry();
    PicPanel->setGeometry(kPicturePanelX, kPicturePanelY, kPicturePanelSize, kPicturePanelSize);
    PicPanel->show();
    PicPanel->raise();
    PanelPresenter presenter(this, PicPanel);
    // pictureChain runs to completion before returning; presenter lives on this stack frame and so
    // must not be used afterwards.
    pictureChain(ports, presenter, s, pilotTimerRadio->itemText(), pilotRefreshRadio->itemText());
    PicPanel->setGeometry(was);
    PicPanel->hide();
    // Restores the box's text exactly as typed before the chain.
    TickTotaledit->setText(valueText);
}

// ---- IO settings page: the test writes ----

void TEEGform::writeTestChoice(int item) {
    const QString text = EEGedit->text();
    switch (item) {
    case 3:
        ioLog(QStringLiteral("DISABLED Sent text to parallel port using inpout32.DLL:  ") + text);
        break;
    case 4:
        ports.Send_Data(QLatin1Char('1'));
        ioLog(QStringLiteral("Send char #49 (1) using send_data to par port:  ; Charcter: 1"));
        break;
    case 5:
    case 6: {
        // Both put the first character through the data cycle; 6 logs each step.
        const QChar c = text.isEmpty() ? QLatin1Char(' ') : text.at(0);
        if (item == 5) {
            ports.Send_Data(c);
            ioLog(QStringLiteral("Sent strtochar to parallel port:  ") + QString(c));
        } else {
            // The control register address sits two above the base data address.
            const auto control = static_cast<uint16_t>(ports.baseaddr + 2);
            // Only the low byte of the character is written, so U+00E9 gives 0xE9 and U+0141 gives
            // 0x41.
            ports.PortOut(ports.baseaddr, static_cast<uint8_t>(c.unicode() & 0xFF));
            // The data byte is written first and given time to settle, then the two control writes
            // follow, each with a pause after it.
            vesk::clock().sleepMs(short_delay);
            ports.PortOut(control, data_mode);
            vesk::clock().sleepMs(medium_delay);
            ports.PortOut(control, data_mode + neg_strobe);
            vesk::clock().sleepMs(medium_delay);
            ioLog(QStringLiteral("Sent with portout to parallel port:  ") + QString(c));
        }
        break;
    }
    case 7:
        printerTest();
        break;
    case 8:
        ioLog(QStringLiteral("Diabled Send usig the new proc call to inpout32.dll:  ") + text);
        break;
    default:
        break; // "Reset"
    }
}

// Writes two bytes to the printer device named by the setting "markers/printerDevice", defaulting
// to /dev/lp0, and logs whether both got through.
void TEEGform::printerTest() {
    // The printer port: escape and "1", with the printer's write time-outs.
    const QByteArray path =
        vesk::settingText(QStringLiteral("markers/printerDevice"), QStringLiteral("/dev/lp0")).toLocal8Bit();
    // With O_NONBLOCK a full device makes write fail with EAGAIN instead of blocking, and the loop
    // then waits with poll.
    const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        ioLog(QStringLiteral("Could not open LPT1 (") + QString::fromLocal8Bit(path) + QLatin1Char(')'));
        return;
    }
    // Escape (27) followed by the character '1'.
    const char bytes[2] = {27, '1'};
    size_t done = 0;
    int budget = kPrinterTotalTimeoutMs;
    // Partial writes advance done; a write that returns 0, EAGAIN or EINTR leads to a wait for
    // room to write.
    while (done < sizeof bytes && budget > 0) {
        const ssize_t n = ::write(fd, bytes + done, sizeof bytes - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        // Any other error stops the loop at once.
        if (n < 0 && errno != EAGAIN && errno != EINTR) break;
        pollfd pfd{fd, POLLOUT, 0};
        const int wait = std::min(budget, kPrinterByteTimeoutMs);
        // A poll that times out or fails ends the test, so a single 600 ms stretch without room is
        // enough to stop it.
        if (::poll(&pfd, 1, wait) <= 0) break;
        // The full allowance is subtracted even when poll returns early, so the budget counts
        // waits rather than elapsed time.
        budget -= wait;
    }
    ::close(fd);
    // Success is reported only when both bytes were written.
    ioLog(done == sizeof bytes ? QStringLiteral("Sent to LPT1") : QStringLiteral("Could not write to LPT1"));
}

// Writes the low byte of the first character (a space when the box is empty) to the base address,
// without the control steps writeTestChoice uses for item 6.
void TEEGform::SendCharBtnClick() {
    const QString text = PortoutEdit->text();
    const QChar c = text.isEmpty() ? QLatin1Char(' ') : text.at(0);
    ports.PortOut(ports.baseaddr, static_cast<uint8_t>(c.unicode() & 0xFF));
}

// ComFile equals kInvalidPort when no serial port is open, and in that case nothing is read.
void TEEGform::ReadComBtnClick() {
    if (ports.ComFile == kInvalidPort) {
        ioLog(QStringLiteral("Error reading"));
        return;
    }
    const QByteArray got = ports.ReadText();
    // The byte count is shown first, then the text in a second message, and the text also replaces
    // Memo1's contents.
    vesk::ui::ShowMessage(QString::number(got.size()));
    // fromLatin1 turns each byte into one character, so any byte value can be shown.
    const QString text = QString::fromLatin1(got);
    vesk::ui::ShowMessage(text);
    Memo1->clear();
    Memo1->appendPlainText(text);
}

// ---- Test Sync page: the receiver ----

void TEEGform::buildSyncPage() {
    // Builds the receiver page; it has to run before buildPlotPage, because the applyPlotSettings
    // call made there reads the combos created here.
    SyncPage = new QWidget;
    SyncPage->setObjectName(QStringLiteral("SyncPage"));
    PageControl1->addTab(SyncPage, QStringLiteral("Test Sync"));
    QWidget *p = SyncPage;

    auto *conn = new QGroupBox(QStringLiteral("Connection"), p);
    conn->setObjectName(QStringLiteral("ConnectionGroup"));
    // Index 0 selects serial and index 1 selects socket; ConnectBtnClick checks for 1.
    ConnectionRadio = new RadioGroup(QStringLiteral("ConnectionRadio"), QString(),
                                     {QStringLiteral("Serial"), QStringLiteral("Socket")}, 0, conn);
    // Pseudo-terminals and other devices are not listed: a path can be typed.
    SyncPortCombo = combo(conn, "SyncPortCombo", serialPortNames(), QString());
    SyncPortCombo->setEditable(true);
    // Without this the first listed port would already be selected after addItems, so the port box
    // starts empty.
    SyncPortCombo->setCurrentIndex(-1);
    QStringList bauds;
    for (const int b : receiverBaudRates())
        bauds << QString::number(b);
    BaudCombo = combo(conn, "BaudCombo", bauds, QString::number(kDefaultBaud));
    DtrCheck = new QCheckBox(QStringLiteral("Dtr"), conn);
    DtrCheck->setObjectName(QStringLiteral("DtrCheck"));
    RtsCheck = new QCheckBox(QStringLiteral("Rts"), conn);
    RtsCheck->setObjectName(QStringLiteral("RtsCheck"));
    DtrCheck->setChecked(true);
    RtsCheck->setChecked(true);
    HostEdit = edit(conn, "HostEdit", "127.0.0.1");
    SocketPortEdit = edit(conn, "SocketPortEdit", "");
    // The validator keeps typed values within 1 to 65535, but the box can still be left empty, and
    // toInt then gives 0 to connectSocket.
    SocketPortEdit->setValidator(new QIntValidator(1, 65535, SocketPortEdit));
    auto *connLayout = new QFormLayout(conn);
    connLayout->addRow(ConnectionRadio);
    connLayout->addRow(QStringLiteral("Port"), SyncPortCombo);
    connLayout->addRow(QStringLiteral("Baud"), BaudCombo);
    auto *lines = new QHBoxLayout;
    lines->addWidget(DtrCheck);
    lines->addWidget(RtsCheck);
    connLayout->addRow(lines);
    connLayout->addRow(QStringLiteral("Host"), HostEdit);
    connLayout->addRow(QStringLiteral("Port"), SocketPortEdit);

    ConnectBtn = button(p, "ConnectBtn", "Connect");
    DisconnectBtn = button(p, "DisconnectBtn", "Disconnect");
    SendBtn = button(p, "SendBtn", "Send");
    SaveBtn = button(p, "SaveBtn", "Save");
    ResetBtn = button(p, "ResetBtn", "Reset");
    // Indexes 0 to 3 stand for None, Data, Log and Both; the handler below shows the lists to
    // match.
    ShowRadio = new RadioGroup(
        QStringLiteral("ShowRadio"), QStringLiteral("What to show"),
        {QStringLiteral("None"), QStringLiteral("Data"), QStringLiteral("Log"), QStringLiteral("Both")}, 0,
        p);
    // "Auto" is added as the last item; applyPlotSettings maps it to kAutoAxisMax and a y axis
    // starting at 1.
    PhotoAxisCombo = combo(p, "PhotoAxisCombo", numbers({10, 20, 50, 100, 300}) << QStringLiteral("Auto"),
                           QStringLiteral("20"));
    MarkerAxisCombo = combo(p, "MarkerAxisCombo", numbers({5, 10, 20, 30, 40, 100}) << QStringLiteral("Auto"),
                            QStringLiteral("10"));
    WindowCombo =
        combo(p, "WindowCombo", numbers({10, 100, 1000, 10000, 50000, 100000}), QStringLiteral("10000"));
    TimerIntCombo = combo(p, "TimerIntCombo", numbers({1, 5, 10, 25, 50, 100}), QStringLiteral("5"));
    AnalogCombo = combo(p, "AnalogCombo", numbers({1, 2, 3, 4, 5, 6, 7}), QStringLiteral("2"));
    FilenameEdit = edit(p, "FilenameEdit", kDefaultDataFile);
    LogfileEdit = edit(p, "LogfileEdit", kDefaultLogFile);
    DataList = list(p, "DataList");
    LogList = list(p, "LogList");
    SyncStatus = new QLabel(p);
    SyncStatus->setObjectName(QStringLiteral("SyncStatus"));
    SyncStatus->setTextFormat(Qt::PlainText);
    // Runs only while a connection is open, started by ConnectBtnClick with the chosen poll
    // interval.
    PollTimer = new vesk::kit::TaskTimer(this);

    auto *graph = new QFormLayout;
    graph->addRow(QStringLiteral("Photo Y Axis"), PhotoAxisCombo);
    graph->addRow(QStringLiteral("Marker Y Axis"), MarkerAxisCombo);
    graph->addRow(QStringLiteral("Window size"), WindowCombo);
    graph->addRow(QStringLiteral("Timer Int"), TimerIntCombo);
    graph->addRow(QStringLiteral("Analog Marker to Plot"), AnalogCombo);
    graph->addRow(QStringLiteral("Filename"), FilenameEdit);
    graph->addRow(QStringLiteral("Logfile"), LogfileEdit);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {ConnectBtn, DisconnectBtn, SendBtn, SaveBtn, ResetBtn})
        buttons->addWidget(b);
    buttons->addWidget(ShowRadio);
    auto *top = new QHBoxLayout;
    top->addWidget(conn);
    top->addLayout(buttons);
    top->addLayout(graph);
    auto *lists = new QHBoxLayout;
    lists->addWidget(DataList);
    lists->addWidget(LogList);
    auto *page = new QVBoxLayout(p);
    page->addLayout(top);
    page->addWidget(SyncStatus);
    page->addLayout(lists, 1);

    // The receiver sends its lines, status and points through these callbacks, so it never touches
    // a widget itself.
    receiver.sinks.log = [this](const QString &line) { LogList->appendPlainText(line); };
    receiver.sinks.data = [this](const QString &line) { DataList->appendPlainText(line); };
    receiver.sinks.status = [this](const QString &text) { SyncStatus->setText(text); };
    // Each point goes onto both series; in Auto mode a y maximum only rises, for example 1 to 37
    // for a photo value of 37, and a later 20 leaves it at 37.
    receiver.sinks.plot = [this](int x, int photo, int marker) {
        PhotoSeries->append(x, photo);
        MarkerSeries->append(x, marker);
        if (PhotoAxisCombo->currentText() == QLatin1String("Auto") && photo > PhotoY->max())
            PhotoY->setMax(photo);
        if (MarkerAxisCombo->currentText() == QLatin1String("Auto") && marker > MarkerY->max())
            MarkerY->setMax(marker);
    };
    // Removes the n oldest points, capped at the series length so removePoints never goes past the
    // end, then shows [axisStart, axisStart + windowSize] on both x axes, for example 20000 to
    // 30000 with a window of 10000.
    receiver.sinks.dropWindow = [this](int n, int axisStart) {
        for (QLineSeries *s : {PhotoSeries, MarkerSeries})
            s->removePoints(0, std::min<int>(n, static_cast<int>(s->count())));
        for (QValueAxis *a : {PhotoX, MarkerX})
            a->setRange(axisStart, axisStart + receiver.plot.windowSize);
    };

    connect(ConnectBtn, &QPushButton::clicked, this, &TEEGform::ConnectBtnClick);
    connect(DisconnectBtn, &QPushButton::clicked, this, &TEEGform::DisconnectBtnClick);
    connect(SendBtn, &QPushButton::clicked, this, &TEEGform::SendBtnClick);
    connect(SaveBtn, &QPushButton::clicked, this, &TEEGform::SaveBtnClick);
    connect(ResetBtn, &QPushButton::clicked, this, &TEEGform::ResetBtnClick);
    connect(PollTimer, &vesk::kit::TaskTimer::timeout, this, &TEEGform::PollTimerTimer);
    // Data is shown for Data or Both (1, 3) and the log for Log or Both (2, 3).
    connect(ShowRadio, &RadioGroup::Click, this, [this] {
        const int show = ShowRadio->ItemIndex();
        DataList->setVisible(show == 1 || show == 3);
        LogList->setVisible(show == 2 || show == 3);
    });
    // Changing the poll interval resets the whole page and disconnects (see TimerIntChange).
    connect(TimerIntCombo, &QComboBox::currentTextChanged, this, &TEEGform::TimerIntChange);
    // Each plot combo change copies the settings into receiver.plot and rescales the axes.
    for (QComboBox *c : {PhotoAxisCombo, MarkerAxisCombo, WindowCombo, AnalogCombo})
        connect(c, &QComboBox::currentTextChanged, this, &TEEGform::applyPlotSettings);
    DataList->hide(); // "None" shows neither list
    LogList->hide();
    // The page starts with only Connect enabled.
    setConnectedControls(false);
}

// The whole connection group box, which is ConnectionRadio's parent, is disabled while connected,
// so the port, baud and host cannot change during a session.
void TEEGform::setConnectedControls(bool connected) {
    ConnectionRadio->parentWidget()->setEnabled(!connected);
    ConnectBtn->setEnabled(!connected);
    DisconnectBtn->setEnabled(connected);
    SendBtn->setEnabled(connected);
}

// Any earlier connection is closed first; the interval and plot settings are loaded into the
// receiver before connecting, and the poll timer starts only when the connection succeeded.
void TEEGform::ConnectBtnClick() {
    receiver.disconnect();
    receiver.pollIntervalMs = TimerIntCombo->currentText().toInt();
    applyPlotSettings();
    bool ok = false;
    if (ConnectionRadio->ItemIndex() == 1) {
        ok = receiver.connectSocket(HostEdit->text(), SocketPortEdit->text().toInt());
    } else {
        ok = receiver.connectSerial(SyncPortCombo->currentText(), BaudCombo->currentText().toInt(),
                                    DtrCheck->isChecked(), RtsCheck->isChecked());
    }
    if (ok) PollTimer->start(receiver.pollIntervalMs);
    setConnectedControls(ok);
}

void TEEGform::DisconnectBtnClick() {
    PollTimer->stop();
    receiver.disconnect();
    setConnectedControls(false);
}

// Sends the text to the receiver's descriptor in a single write call; characters outside Latin-1
// become '?', and a short or failed write is logged.
void TEEGform::SendBtnClick() {
    if (!receiver.connected()) return;
    const QByteArray bytes = EEGedit->text().toLatin1();
    if (::write(receiver.descriptor(), bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size())
        LogList->appendPlainText(QStringLiteral("Error sending"));
}

// When the receiver has lost its connection during a poll, polling stops and the controls go back
// to the disconnected state.
void TEEGform::PollTimerTimer() {
    receiver.poll();
    if (!receiver.connected()) {
        PollTimer->stop();
        setConnectedControls(false);
    }
}

// Both files are attempted even if the first one fails, and all failed paths go into a single
// message.
void TEEGform::SaveBtnClick() {
    const QString data = programFile(FilenameEdit->text(), kDefaultDataFile);
    const QString log = programFile(LogfileEdit->text(), kDefaultLogFile);
    QStringList failed;
    // toPlainText has no newline after the last line, so one is added.
    if (!saveText(data, DataList->toPlainText() + QLatin1Char('\n'))) failed << data;
    if (!saveText(log, LogList->toPlainText() + QLatin1Char('\n'))) failed << log;
    if (!failed.isEmpty())
        vesk::ui::ShowMessage(QStringLiteral("Could not write ") + failed.join(QStringLiteral(", ")));
}

void TEEGform::clearPlots() {
    PhotoSeries->clear();
    MarkerSeries->clear();
}

// Clears both lists, disconnects, puts the plot combos back to their start values, resets the
// receiver and clears the charts.
void TEEGform::ResetBtnClick() {
    DataList->clear();
    LogList->clear();
    DisconnectBtnClick();
    for (auto [box, text] : {std::pair{PhotoAxisCombo, "20"}, std::pair{MarkerAxisCombo, "10"},
                             std::pair{WindowCombo, "10000"}, std::pair{AnalogCombo, "2"}}) {
        // The blocker keeps each setCurrentText from calling applyPlotSettings; the settings are
        // applied once at the end instead.
        const QSignalBlocker block(box);
        box->setCurrentText(QString::fromLatin1(text));
    }
    // The receiver is reset before applyPlotSettings, which reads receiver.beginchart to decide
    // where the x axis starts.
    receiver.reset();
    clearPlots();
    applyPlotSettings();
}

// TimerIntCombo is not among the boxes reset by ResetBtnClick, so this handler does not call
// itself again; setInterval on the stopped timer only stores the value for the next start.
void TEEGform::TimerIntChange() {
    ResetBtnClick();
    receiver.pollIntervalMs = TimerIntCombo->currentText().toInt();
    PollTimer->setInterval(receiver.pollIntervalMs);
}

// Copies the combo choices into receiver.plot and rescales the axes; it reads the Test Sync combos
// and the Plot page axes, so both pages must be built before it is called.
void TEEGform::applyPlotSettings() {
    const auto maxOf = [](QComboBox *c) {
        return c->currentText() == QLatin1String("Auto") ? kAutoAxisMax : c->currentText().toInt();
    };
    PlotSettings &p = receiver.plot;
    p.photoMax = maxOf(PhotoAxisCombo);
    p.markerMax = maxOf(MarkerAxisCombo);
    p.windowSize = WindowCombo->currentText().toInt();
    // The analog items run from 1 to 7, so the index is the value minus one: "2" gives 1.
    p.markerIndex = AnalogCombo->currentIndex();
    // An automatic axis starts small and grows with the data.
    PhotoY->setRange(0, PhotoAxisCombo->currentText() == QLatin1String("Auto") ? 1 : p.photoMax);
    MarkerY->setRange(0, MarkerAxisCombo->currentText() == QLatin1String("Auto") ? 1 : p.markerMax);
    // Once a chart has begun (beginchart above 1) the current x start is kept, so switching the
    // window from 10000 to 1000 at start 20000 gives 20000 to 21000.
    const double start = receiver.beginchart > 1 ? PhotoX->min() : 0;
    for (QValueAxis *a : {PhotoX, MarkerX})
        a->setRange(start, start + p.windowSize);
}

// ---- Plot page ----

void TEEGform::buildPlotPage() {
    PlotPage = new QWidget;
    PlotPage->setObjectName(QStringLiteral("PlotPage"));
    PageControl1->addTab(PlotPage, QStringLiteral("Plot"));
    chartOf(PhotoChartView, PhotoSeries, PhotoX, PhotoY, QStringLiteral("Photo sensor"));
    chartOf(MarkerChartView, MarkerSeries, MarkerX, MarkerY, QStringLiteral("Marker"));
    PhotoSeries->setObjectName(QStringLiteral("PhotoSeries"));
    MarkerSeries->setObjectName(QStringLiteral("MarkerSeries"));
    auto *page = new QVBoxLayout(PlotPage);
    page->addWidget(PhotoChartView);
    page->addWidget(MarkerChartView);
    // The axis ranges are set once here, and again later on each combo change, connect and reset.
    applyPlotSettings();

    EEGPage = new QWidget;
    EEGPage->setObjectName(QStringLiteral("EEGPage"));
    PageControl1->addTab(EEGPage, QStringLiteral("EEG"));
    CalibratePage = new QWidget;
    CalibratePage->setObjectName(QStringLiteral("CalibratePage"));
    PageControl1->addTab(CalibratePage, QStringLiteral("Calibrate"));
}

// ---- Devices page: the joystick ----

void TEEGform::buildDevicesPage() {
    DevicesPage = new QWidget;
    DevicesPage->setObjectName(QStringLiteral("DevicesPage"));
    PageControl1->addTab(DevicesPage, QStringLiteral("Devices"));
    JoyBtn = button(DevicesPage, "JoyBtn", "Joystick poll");
    JoyList = list(DevicesPage, "JoyList");
    JoyStatus = new QLabel(DevicesPage);
    JoyStatus->setObjectName(QStringLiteral("JoyStatus"));
    JoyTimer = new vesk::kit::TaskTimer(this);
    JoyTimer->setInterval(kJoystickPollMs);
    auto *page = new QVBoxLayout(DevicesPage);
    page->addWidget(JoyBtn);
    page->addWidget(JoyStatus);
    page->addWidget(JoyList, 1);
    connect(JoyBtn, &QPushButton::clicked, this, &TEEGform::JoyBtnClick);
    connect(JoyTimer, &vesk::kit::TaskTimer::timeout, this, &TEEGform::JoyTimerTimer);
}

// Whether the timer is running decides the toggle: a running timer means stop, otherwise start the
// joystick and then the timer.
void TEEGform::JoyBtnClick() {
    if (JoyTimer->isActive()) {
        JoyTimer->stop();
        joystick.stop();
        JoyStatus->setText(QStringLiteral("Disabled"));
    } else {
        joystick.start();
        JoyTimer->start(kJoystickPollMs);
        JoyStatus->setText(QStringLiteral("Enabled"));
    }
}

// The whole list is replaced on each tick rather than appended to.
void TEEGform::JoyTimerTimer() {
    JoyList->setPlainText(joystickLines(joystick.read()).join(QLatin1Char('\n')));
}

// ---- Timing check page ----

void TEEGform::buildTimingPage() {
    TimingPage = new QWidget;
    TimingPage->setObjectName(QStringLiteral("TimingPage"));
    PageControl1->addTab(TimingPage, QStringLiteral("Timing check"));
    TimingPortRadio = new RadioGroup(QStringLiteral("TimingPortRadio"), QStringLiteral("Marker port"),
                                     {QStringLiteral("None"), QStringLiteral("Serial"),
                                      QStringLiteral("Parallel"), QStringLiteral("Labjack")},
                                     0, TimingPage);
    TimingCheckBtn = button(TimingPage, "TimingCheckBtn", "Run timing check");
    TimingProgress = new QProgressBar(TimingPage);
    TimingProgress->setObjectName(QStringLiteral("TimingProgress"));
    TimingProgress->setRange(0, 100);
    TimingMemo = list(TimingPage, "TimingMemo");
    auto *page = new QVBoxLayout(TimingPage);
    page->addWidget(
        new QLabel(QStringLiteral("Measures the busy-waits, a marker on the chosen port (opened and set up "
                                  "with the IO settings and Labjack pages) and a display change, "
                                  "in about a minute; the report goes into the program folder."),
                   TimingPage));
    page->addWidget(TimingPortRadio);
    page->addWidget(TimingCheckBtn);
    page->addWidget(TimingProgress);
    page->addWidget(TimingMemo, 1);
    connect(TimingCheckBtn, &QPushButton::clicked, this, &TEEGform::TimingCheckBtnClick);
}

namespace {
// Waits until the window system holds the frame in which `panel` shows `colour`: a grab
// of the window's content from the window system, read back pixel by pixel. False when
// the platform cannot grab a window or the change is not seen within a second.
bool framePresented(QWidget *panel, const QColor &colour) {
    QWidget *window = panel->window();
    QScreen *screen = window->screen();
    // Without a screen, or with a hidden window, nothing can be grabbed and the function fails at
    // once.
    if (!screen || !window->isVisible()) return false;
    // The panel's centre is converted to window coordinates, because grabWindow takes positions
    // relative to the window.
    const QPoint at = panel->mapTo(window, panel->rect().center());
    QElapsedTimer waited;
    waited.start();
    do {
        // A 1 by 1 grab at the centre point; a null pixmap means the platform cannot grab, so it
        // returns false straight away instead of waiting out the second.
        const QPixmap pixel = screen->grabWindow(window->winId(), at.x(), at.y(), 1, 1);
        if (pixel.isNull()) return false;
        // Only the RGB parts are compared; alpha is left out.
        if (pixel.toImage().pixelColor(0, 0).rgb() == colour.rgb()) return true;
    } while (waited.elapsed() < 1000);
    return false;
}

// Text for the report describing how display changes were timed, with the platform name filled in.
QString frameMethod() {
    return QStringLiteral(
               "from the call that changes the panel's colour until a grab of the window from the "
               "window system (platform \"%1\") shows the new colour; includes the grab's own time")
        .arg(QGuiApplication::platformName());
}
} // namespace

// Sets up the marker call for the chosen port plus a display change, runs the check synchronously
// and then shows the report and writes it to a file.
void TEEGform::TimingCheckBtnClick() {
    TimingCheck check;
    const int port = TimingPortRadio->ItemIndex();
    check.markerPort = TimingPortRadio->itemText();
    // A serial or parallel marker counts as delivered bytes equal to the length of
    // kCheckMarkerCode.
    const int markerBytes = static_cast<int>(std::strlen(kCheckMarkerCode));
    if (port == 1) {
        // Both must succeed: a port that opened but could not be set up sends nothing reliable.
        const bool opened = ports.OpenCOMPort(Edit1->text());
        // SetupCOMPort runs even when the open failed, and the flag is true only when both
        // succeeded.
        check.markerPortOpen = ports.SetupCOMPort() && opened;
        // The label includes the device path, such as "Serial /dev/ttyS0" for a port box holding 1
        // with the default template.
        check.markerPort += QStringLiteral(" ") + serialDevicePath(Edit1->text());
        // Returns 0 when sending fails; tcdrain blocks until the output has been transmitted, so
        // the timing covers the bytes leaving the port.
        check.markerCall = [this, markerBytes] {
            if (!ports.SendText(QString::fromLatin1(kCheckMarkerCode), false)) return 0;
            return ::tcdrain(ports.ComFile) == 0 ? markerBytes : 0; // until the bytes have left
        };
    } else if (port == 2) {
        check.markerPortOpen = ports.openParallelPort(parportaddressedit->text());
        check.markerCall = [this, markerBytes] {
            ports.writeParallelPort(QString::fromLatin1(kCheckMarkerCode));
            return ports.h ? markerBytes : 0;
        };
    } else if (port == 3) {
        // Success is judged by the error code left after the LabJack setup.
        ports.setupLabJack();
        check.markerPortOpen = ports.lngErrorcode == 0;
        check.markerOutputUnit = QStringLiteral("pulses sent");
        // The offset and pulse length are read once here, so an unparsable box is logged once
        // rather than on every marker.
        const int offset = intBox(pinoffsetLedit, 7);
        const int toggle = intBox(durationLedit, 5);
        check.markerCall = [this, offset, toggle] {
            labJackMarker(ports, 1, offset, toggle);
            return ports.lngErrorcode == 0 ? 1 : 0; // one pulse, its lines set by the device
        };
    }
    // A display change: the picture panel switches colour; timed until the frame holding
    // it is presented.
    const QRect was = PicPanel->geometry();
    // The panel is moved to a fixed 100 by 100 square near the form's top-left corner for the
    // check.
    PicPanel->setGeometry(10, 10, 100, 100);
    PicPanel->show();
    PicPanel->raise();
    // dark is captured by reference, which works because check.run() returns before this function
    // does; each call flips between black and white.
    bool dark = false;
    check.displayMethod = frameMethod();
    check.displayChange = [this, &dark] {
        dark = !dark;
        const QColor colour = dark ? QColor(Qt::black) : QColor(Qt::white);
        PicPanel->setStyleSheet(dark ? QStringLiteral("background: black")
                                     : QStringLiteral("background: white"));
        // repaint() draws synchronously, then framePresented waits for the window system to show
        // the new colour, returning 1 when seen and 0 otherwise.
        PicPanel->repaint();
        return framePresented(PicPanel, colour) ? 1 : 0;
    };
    // done is a fraction from 0 to 1 shown as a percentage: 0.375 gives 37, displayed as "<what>
    // 37%".
    check.progress = [this](const QString &what, double done) {
        TimingProgress->setValue(static_cast<int>(done * 100));
        TimingProgress->setFormat(what + QStringLiteral(" %p%"));
        // The window keeps drawing while the check runs; clicks wait until it is done.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    TimingCheckBtn->setEnabled(false);
    // run() blocks until the check finishes; the progress callback keeps the window painting in
    // the meantime.
    const TimingReport report = check.run();
    TimingCheckBtn->setEnabled(true);
    // The panel is hidden, moved back and given the black background it was built with.
    PicPanel->hide();
    PicPanel->setGeometry(was);
    PicPanel->setStyleSheet(QStringLiteral("background: black"));
    TimingMemo->setPlainText(report.text());
    QString error;
    // An empty path means writing failed, and error then holds the message to show.
    const QString path = writeTimingReport(report, &error);
    if (path.isEmpty())
        vesk::ui::ShowMessage(error);
    else
        TimingMemo->appendPlainText(QStringLiteral("Report written to ") + path);
}
