/*
 * Builds the EEG marker form as a tab widget of pages and wires their controls to the MarkerPorts
 * object the form owns. The constructor builds the pages, points the ports' log and status
 * callbacks at this form's memos and label, and copies the marker boxes into ports.settings
 * whenever they change. It then installs those ports as the active ones that tasks send through,
 * keeping the previous ports for the destructor to restore. Radio-group handlers pick a port by
 * item index and call its open, write or close on ports. On the LabJack page an integer in "Value"
 * becomes pin flags, shown in the pin boxes, and is sent as one square pulse before the flags are
 * cleared.
 */
#include "markers/eegform.h"

#include "app/clock.h"
#include "app/forms.h"
#include "curriculum/lessons.h"
#include "markers/lslmarkers.h"
#include "markers/radiogroup.h"
#include "markers/taskmarkers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace vesk::markers;

namespace {
constexpr int kLogLines = 10000; // the logs keep their last lines over a long session

QLineEdit *edit(QWidget *parent, const char *name, const char *text) {
    auto *e = new QLineEdit(QString::fromLatin1(text), parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QPlainTextEdit *memo(QWidget *parent, const char *name) {
    auto *m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setReadOnly(true);
    // Once a log passes kLogLines blocks, the oldest lines drop off the top, so memory stays
    // bounded however long the session runs.
    m->setMaximumBlockCount(kLogLines);
    return m;
}

// The open, write and close groups all start with these three items, so item 0 means the serial
// port and item 1 the parallel port in each handler's switch.
QStringList portChoices() {
    return {QStringLiteral("Com"), QStringLiteral("Parallel"), QStringLiteral("Reset")};
}
} // namespace

TEEGform::TEEGform(QWidget *parent) : VForm(QStringLiteral("EEGform"), QStringLiteral("EEG"), parent) {
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    buildIoPage();
    buildLabjackPage();
    buildBenchIo();
    buildBenchLabjack();
    buildSyncPage();
    buildPlotPage();
    buildDevicesPage();
    buildTimingPage();

    // The callbacks capture this form, so ports logs into this form's memos and status label; the
    // destructor hands the active ports back only while they are still this form's.
    ports.ioLog = [this](const QString &line) { ioLog(line); };
    ports.labjackLog = [this](const QString &line) { labjackLog(line); };
    ports.status = [this](const QString &text) { StatusLabel->setText(text); };

    // Tasks send with what these boxes say.
    for (QLineEdit *e : {Edit1, parportaddressedit, durationLedit, pinoffsetLedit})
        connect(e, &QLineEdit::textChanged, this, &TEEGform::publishSettings);
    // RadioGroup1's Yes/No buttons are found as children, so flipping the CR LF choice also
    // republishes the settings.
    for (QRadioButton *b : RadioGroup1->findChildren<QRadioButton *>())
        connect(b, &QRadioButton::toggled, this, &TEEGform::publishSettings);
    // One initial publish makes ports.settings match the default box texts before any edit, since
    // textChanged only fires on later changes.
    publishSettings();
    // setActivePorts returns the ports that were active before; they are kept so the destructor
    // can reinstall them.
    previousPorts_ = vesk::markers::setActivePorts(&ports);
    // The study is open by now: its LSL stream is there for recorders before any task starts.
    if (vesk::markers::studyHasLslDefinition()) vesk::markers::openLslOutletEarly();
    resize(900, 650);
}

TEEGform::~TEEGform() {
    if (vesk::markers::activePorts() == &ports) vesk::markers::setActivePorts(previousPorts_);
}

void TEEGform::publishSettings() {
    vesk::markers::MarkerSettings &s = ports.settings;
    s.comPort = Edit1->text();
    s.parallelAddress = parportaddressedit->text();
    s.includeCrLf = RadioGroup1->ItemIndex() == 0;
    s.pinOffset = pinoffsetLedit->text();
    s.pulseMs = durationLedit->text();
}

void TEEGform::buildIoPage() {
    IOsettingsPage = new QWidget;
    IOsettingsPage->setObjectName(QStringLiteral("IOsettingsPage"));
    PageControl1->addTab(IOsettingsPage, QStringLiteral("IO settings"));

    Edit1 = edit(IOsettingsPage, "Edit1", "3");
    // The number names a device path: digits only.
    Edit1->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,6}")), Edit1));
    EEGedit = edit(IOsettingsPage, "EEGedit", "1");
    // The initial index is 1 ("No"), so publishSettings starts with includeCrLf false until "Yes"
    // (index 0) is picked.
    RadioGroup1 = new RadioGroup(QStringLiteral("RadioGroup1"), QStringLiteral("Include #13#10 ?"),
                                 {QStringLiteral("Yes"), QStringLiteral("No")}, 1, IOsettingsPage);
    parportaddressedit = edit(IOsettingsPage, "parportaddressedit", "$378");
    ComboBox1 = new QComboBox(IOsettingsPage);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    OpenportRadioG = new RadioGroup(QStringLiteral("OpenportRadioG"), QStringLiteral("Open Port"),
                                    portChoices(), -1, IOsettingsPage);
    Nportsetupbtn = new QPushButton(QStringLiteral("Setup com port"), IOsettingsPage);
    Nportsetupbtn->setObjectName(QStringLiteral("Nportsetupbtn"));
    // 0 and 1 are the marker writes; the others are the bench's test writes.
    writeportRadioG = new RadioGroup(
        QStringLiteral("writeportRadioG"), QStringLiteral("Write to port"),
        portChoices() << QStringLiteral("Use inpout32 to par ") << QStringLiteral("Char #49(1) to par")
                      << QStringLiteral("Use strtochar to par") << QStringLiteral("Using protout to par")
                      << QStringLiteral("Send to LPT")
                      << QStringLiteral("8)  Proc output (new inpout32.dll)"),
        -1, IOsettingsPage);
    closeportRgroup = new RadioGroup(QStringLiteral("closeportRgroup"), QStringLiteral("Close port"),
                                     portChoices(), -1, IOsettingsPage);
    Memo1 = memo(IOsettingsPage, "Memo1");
    StatusLabel = new QLabel(IOsettingsPage);
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    // Plain text keeps status strings coming from ports from being read as rich text.
    StatusLabel->setTextFormat(Qt::PlainText);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("COM port"), Edit1);
    fields->addRow(QStringLiteral("Text to send"), EEGedit);
    fields->addRow(QStringLiteral("Parallel address"), parportaddressedit);
    fields->addRow(QStringLiteral("Parallel port"), ComboBox1);
    fields->addRow(RadioGroup1);
    auto *choices = new QHBoxLayout;
    choices->addWidget(OpenportRadioG);
    choices->addWidget(writeportRadioG);
    choices->addWidget(closeportRgroup);
    auto *page = new QVBoxLayout(IOsettingsPage);
    page->addLayout(fields);
    page->addLayout(choices);
    page->addWidget(Nportsetupbtn);
    page->addWidget(StatusLabel);
    // The stretch factor of 1 gives the IO log all spare height on the page.
    page->addWidget(Memo1, 1);

    connect(OpenportRadioG, &RadioGroup::Click, this, &TEEGform::OpenportRadioGClick);
    connect(Nportsetupbtn, &QPushButton::clicked, this, &TEEGform::NportsetupbtnClick);
    connect(writeportRadioG, &RadioGroup::Click, this, &TEEGform::writeportRadioGClick);
    connect(closeportRgroup, &RadioGroup::Click, this, &TEEGform::closeportRgroupClick);
    // Only names of the form "LPTn" with n from 1 to 255 change lpt_port: "LPT2" gives mid(3) =
    // "2" and lpt_port 2, while "LPT0", "LPTx" or a name without the prefix leaves lpt_port as it
    // was.
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (const auto n = StrToInt(text.mid(3));
            text.startsWith(QLatin1String("LPT")) && n && *n >= 1 && *n <= 255)
            ports.lpt_port = static_cast<uint8_t>(*n);
    });
}

void TEEGform::buildLabjackPage() {
    LabjackPage = new QWidget;
    LabjackPage->setObjectName(QStringLiteral("LabjackPage"));
    PageControl1->addTab(LabjackPage, QStringLiteral("Labjack"));

    setlabjackbtn = new QPushButton(QStringLiteral("Set up Labjack"), LabjackPage);
    setlabjackbtn->setObjectName(QStringLiteral("setlabjackbtn"));
    TickTotaledit = edit(LabjackPage, "TickTotaledit", "0");
    durationLedit = edit(LabjackPage, "durationLedit", "5");
    pinoffsetLedit = edit(LabjackPage, "pinoffsetLedit", "7");
    // The mode starts at SingleBitOnOff, so zudojacksquare sends no pulse until the mode is
    // AllPinsSquare; decitobit switches it there itself.
    writemoderadio =
        new RadioGroup(QStringLiteral("writemoderadio"), QStringLiteral("Write mode"),
                       {QStringLiteral("Single bit on/off"), QStringLiteral("All pins on/pff"),
                        QStringLiteral("Single bit Square (ms)"), QStringLiteral("All pins Square (ms)")},
                       SingleBitOnOff, LabjackPage);
    PinGroup = new QGroupBox(QStringLiteral("Nine pin Dsub input Brain vision connector"), LabjackPage);
    PinGroup->setObjectName(QStringLiteral("PinGroup"));
    auto *pins = new QGridLayout(PinGroup);
    // Nine boxes fill a 3 by 3 grid row by row: k / 3 is the row and k % 3 the column, so pin 1
    // sits at (0,0) and pin 9 at (2,2).
    for (int k = 0; k < 9; ++k) {
        auto *box = new QCheckBox(QStringLiteral("Pin ") + QString::number(k + 1), PinGroup);
        box->setObjectName(QStringLiteral("Pin") + QString::number(k + 1));
        pins->addWidget(box, k / 3, k % 3);
        // PinBoxes[k] belongs to pin k + 1, the same index setPinFlag uses for Bitarray.
        PinBoxes[static_cast<size_t>(k)] = box;
        if (k < 8) // "Pin 9" does nothing
            connect(box, &QCheckBox::clicked, this, [this, k](bool on) { PinBoxClick(k + 1, on); });
    }
    errormemo = memo(LabjackPage, "errormemo");

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Value"), TickTotaledit);
    fields->addRow(QStringLiteral("Toggle time (ms)"), durationLedit);
    fields->addRow(QStringLiteral("Pin offset"), pinoffsetLedit);
    auto *row = new QHBoxLayout;
    row->addLayout(fields);
    row->addWidget(writemoderadio);
    row->addWidget(PinGroup);
    auto *page = new QVBoxLayout(LabjackPage);
    page->addWidget(setlabjackbtn);
    page->addLayout(row);
    page->addWidget(errormemo, 1);

    connect(setlabjackbtn, &QPushButton::clicked, this, &TEEGform::setlabjackbtnClick);
}

void TEEGform::ioLog(const QString &line) {
    Memo1->appendPlainText(line);
}
void TEEGform::labjackLog(const QString &line) {
    errormemo->appendPlainText(line);
}

// ---- Serial and parallel ----

void TEEGform::OpenportRadioGClick() {
    // Item 2 ("Reset") and no selection fall through to default and open nothing.
    switch (OpenportRadioG->ItemIndex()) {
    case 0:
        ports.OpenCOMPort(Edit1->text());
        break;
    case 1:
        ports.openParallelPort(parportaddressedit->text());
        break;
    default:
        break; // "Reset"
    }
}

void TEEGform::NportsetupbtnClick() {
    ports.SetupCOMPort();
}

// Item 0 sends EEGedit's text to the serial port, adding CR LF only when RadioGroup1 is on "Yes";
// item 1 writes the same text to the parallel port; every other index is passed on unchanged to
// writeTestChoice.
void TEEGform::writeportRadioGClick() {
    switch (writeportRadioG->ItemIndex()) {
    case 0:
        ports.SendText(EEGedit->text(), RadioGroup1->ItemIndex() == 0);
        break;
    case 1:
        ports.writeParallelPort(EEGedit->text());
        break;
    default:
        writeTestChoice(writeportRadioG->ItemIndex());
        break;
    }
}

// Only items 0 and 1 close a port; "Reset" and no selection do nothing.
void TEEGform::closeportRgroupClick() {
    switch (closeportRgroup->ItemIndex()) {
    case 0:
        ports.closeComPort();
        break;
    case 1:
        ports.closeParallelPort();
        break;
    default:
        break;
    }
}

void TEEGform::serialparallel(int whichport) {
    // Any value other than 0 or 1 returns before touching the radio group, so no test write can be
    // triggered from here.
    if (whichport != 0 && whichport != 1) return;
    // The item is selected and the handler is then called directly, so the write uses the same
    // boxes as a manual click on that item.
    writeportRadioG->setItemIndex(whichport);
    writeportRadioGClick();
}

// ---- LabJack ----

void TEEGform::setlabjackbtnClick() {
    ports.setupLabJack();
}

void TEEGform::setPinFlag(int pin, bool on) {
    // Pins outside 1 to 8 are ignored, which keeps k inside Bitarray and PinBoxes.
    if (pin < 1 || pin > 8) return;
    const auto k = static_cast<size_t>(pin - 1);
    Bitarray[k] = on;
    // setChecked does not emit QCheckBox::clicked, so updating the box here does not call back
    // into PinBoxClick.
    PinBoxes[k]->setChecked(on);
    // "Value" is recomputed from all flags through CalcValue after each change, not just from the
    // pin that changed.
    TickTotaledit->setText(QString::number(CalcValue()));
}

void TEEGform::clearPinFlags() {
    Bitarray.fill(false);
    for (size_t k = 0; k < Bitarray.size(); ++k)
        PinBoxes[k]->setChecked(false);
    // With every flag false the shown value is written as "0" directly instead of being
    // recomputed.
    TickTotaledit->setText(QStringLiteral("0"));
}

bool TEEGform::decitobit() {
    // The value is read before the flags are cleared: clearing them rewrites the box.
    const QString text = TickTotaledit->text();
    const auto value = StrToInt(text);
    // Clearing happens before the integer check, so even a failed read leaves the flags and boxes
    // at zero; for text "abc" the result is no value, the flags are cleared, the mode is set, a
    // line is logged and false is returned.
    clearPinFlags();
    // AllPinsSquare is forced here so that zudojacksquare does not return before sending the
    // pulse.
    writemoderadio->setItemIndex(AllPinsSquare);
    if (!value) { // logged only: a task must never stop on a box in front of the participant
        labjackLog(notAnIntegerText(text) + QStringLiteral("; no marker sent"));
        return false;
    }
    // Only flags for pins 1 to 8 are set from the value; each setPinFlag call also refreshes its
    // box and "Value".
    const PinFlags pins = pinsForValue(*value);
    for (int pin = 1; pin <= 8; ++pin)
        if (pins[static_cast<size_t>(pin - 1)]) setPinFlag(pin, true);
    zudojacksquare();
    return true;
}

void TEEGform::zudojacksquare() {
    // The LabJack is opened even when the mode is not AllPinsSquare; in that case the method
    // returns with the pin flags left set.
    ports.openLabJack();
    if (writemoderadio->ItemIndex() != AllPinsSquare) return;
    const auto offset = StrToInt(pinoffsetLedit->text());
    const auto toggle = StrToInt(durationLedit->text());
    // When both boxes fail, only the offset text is named in the log line, because the offset is
    // checked first.
    if (!offset || !toggle) {
        labjackLog(notAnIntegerText(!offset ? pinoffsetLedit->text() : durationLedit->text()) +
                   QStringLiteral("; no marker sent"));
    } else {
        ports.squarePulse(Bitarray, *offset, *toggle);
    }
    // The flags are cleared after a pulse and after a failed read alike, so the next marker starts
    // from zero.
    clearPinFlags();
}

// ---- Show and close ----

void TEEGform::FormShow() {
    // The list is rebuilt on each show; adding the first item makes it current and emits
    // currentTextChanged, so lpt_port follows the first listed port when its name parses as LPTn.
    ComboBox1->clear();
    const QStringList available = ports.availableParallelPorts();
    for (const QString &port : available) {
        ComboBox1->addItem(port);
        ioLog(QStringLiteral("Showing available parallel ports "));
    }
    if (!available.isEmpty()) ComboBox1->setCurrentIndex(0);
    // The counter frequency is refreshed on each show rather than read once in the constructor.
    Frequency = vesk::clock().counterFrequency();
}

void TEEGform::FormClose() {
    // A connected sync receiver is disconnected through the same handler as the Disconnect button
    // before the lessons window, if there is one, is shown again.
    if (receiver.connected()) DisconnectBtnClick();
    if (lessons) lessons->show();
}
