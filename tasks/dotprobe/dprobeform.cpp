/*
 * Runs the dot-probe task on screen: it builds and lays out the widgets for the definition's mode
 * and turns the engine's presenter calls into widget changes. A nested Presenter draws what the
 * Engine asks for. Clicks on the response button, number keys and a 5 ms timer that polls the
 * joystick and the timeout all feed the Engine. Each Start builds a fresh Engine, which carries
 * either a level kept for the same participant or a whole saved game picked from the
 * experimenter's grid. When the engine reports the run's end, the form stores the summary, keeps
 * the level and updates the lesson and registration fields. Leaving the form stops the engine, and
 * closing it saves a partly played run.
 */
#include "tasks/dotprobe/dprobeform.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/placement.h"
#include "app/rng.h"
#include "app/session.h"
#include "app/settings.h"
#include "curriculum/hublogic.h"
#include "curriculum/lessons.h"
#include "curriculum/signin.h"
#include "curriculum/staffaccess.h"
#include "data/dataset.h"
#include "data/dbform.h"
#include "data/definition.h"
#include "tasks/attention/posform.h"
#include "tasks/dotprobe/dprobesummary.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace vesk;
using dprobe::Mode;

namespace {

// Probe y positions in form coordinates for the pictures-above-and-below layout; the x is always
// the form's middle minus 40.
constexpr int kTopProbeY = 160, kBottomProbeY = 385;         // pictures above and below
// The same for the word layout, whose words sit closer together than the pictures.
constexpr int kTopWordProbeY = 230, kBottomWordProbeY = 320; // words
// In the left/right modes these x offsets are added to Panel1's x, so the probe follows the panel
// wherever placeSideDisplay centres it.
constexpr int kSideProbeLeft = 500, kSideProbeRight = 760;
constexpr int kSideProbeY = 460;
// Picture x positions inside Panel1, also used to find the pair's middle when the panel is centred
// on the screen.
constexpr int kSidePictureLeft = 300, kSidePictureRight = 710; // in the picture panel

// The left/right display on the form's size: the picture pair and the cross on the
// screen's vertical middle line (the probes keep their places in the panel), the
// response button below the panel.
void placeSideDisplay(TDPROBEform &f) {
    // pairMiddle lies halfway between the left picture's left edge and the right picture's right
    // edge, taking both widths from Image1: with width 201, (300 + 710 + 201) / 2 = 605. On a
    // 1920-wide screen panelX is 960 - 605 = 355. It is clamped at 0 on narrow screens.
    const int W = f.width(), H = f.height();
    const int pairMiddle = (kSidePictureLeft + kSidePictureRight + f.Image1->width()) / 2;
    const int panelX = std::max(0, W / 2 - pairMiddle);
    f.Panel1->setGeometry(panelX, 0, std::min(1500, W - panelX), H / 2 + 300);
    f.FixL->adjustSize();
    const int crossWidth = std::max(32, f.FixL->width());
    // The cross panel is centred on the screen's middle line at y 490, at least 32 wide and 60
    // high, whatever size FixL has just taken.
    f.Panel_fix->setGeometry(W / 2 - crossWidth / 2, 490, crossWidth, std::max(60, f.FixL->height()));
    f.FixL->move((f.Panel_fix->width() - f.FixL->width()) / 2,
                 (f.Panel_fix->height() - f.FixL->height()) / 2);
    // The button prefers H - 200, moves down to stay 10 below the panel, and is capped so it stays
    // on screen. With H = 1080 the panel ends at 839, so below is 849; max(880, 849) is 880, and
    // the cap of 1080 - 60 - 10 = 1010 leaves it at 880.
    const int below = f.Panel1->geometry().bottom() + 10;
    f.DPROBEN->move(W / 2 - f.DPROBEN->width() / 2,
                    std::min(std::max(H - 200, below), H - f.DPROBEN->height() - 10));
}

// Replaces the definition's "inst" text when the locale's country part is "SE".
const char *kSwedishInstructions =
    "Du kommer nu att bli ombedd att genomföra en träningsuppgift. Titta på det övre ansiktet. "
    "När en bokstav visas trycker du på vänster knapp för E och på höger knapp för F, medan "
    "muspekaren vilar på den grå knappen.";

// Without autoFillBackground a plain QWidget does not paint its palette's Window colour, so both
// steps are needed.
void setBackground(QWidget *w, const QColor &c) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// Sets the label's text colour and point size together; the side modes use this for large white
// letters on black.
void setTextColour(QLabel *l, const QColor &c, int points) {
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, c);
    l->setPalette(p);
    QFont f = l->font();
    f.setPointSize(points);
    l->setFont(f);
}

// Yields nullptr when the database form does not exist, and callers pass it on as is.
db::Database *studyDatabase() {
    return DBform ? DBform->ABSDatabase1 : nullptr;
}

// Reads the programme number from the sign-in form's box; it is 0 when there is no sign-in form or
// the text is not a number.
int programme() {
    return Signin ? Signin->PROGt->text().trimmed().toInt() : 0;
}

// Programmes in this range get the welcome title, two extra instruction notes and the session
// count on close.
bool welcomesProgramme(int p) {
    return p >= 170 && p <= 178;
}

// The staff number typed into a masked box (the seam answers it in tests).
bool askStaffNumber(QString &typed) {
    // In tests an installed responder answers through InputQuery; otherwise a password-masked
    // dialog opens on the active window. Either way the result is false when the entry is
    // cancelled.
    const QString caption = QStringLiteral("Please enter the number for experimenter");
    const QString prompt = QStringLiteral("Number :");
    if (ui::hasResponder()) return ui::InputQuery(caption, prompt, typed);
    bool ok = false;
    typed = QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Password,
                                  QString(), &ok);
    return ok;
}

} // namespace

// Adapts the engine's presenter interface to the form's widgets. It reads the form's mode_, which
// startbClick sets before the engine starts, rather than the engine's settings.
class TDPROBEform::Presenter final : public kit::FormPresenter<dprobe::Presenter> {
  public:
    explicit Presenter(TDPROBEform &form) : FormPresenter(form), f_(form) {}
    void showFixation(bool on) override {
        // The full screen's size can arrive after the run began: placed on it before each cross.
        if (on && dprobe::isSide(f_.mode_)) placeSideDisplay(f_);
        f_.Panel_fix->setVisible(on);
    }
    // In picture modes each image is loaded by name through the database form. A missing picture
    // or database form clears the image but still shows it, so its slot stays in place and blank.
    // Word modes fill the labels as plain text. Any other mode leaves the widgets as they were.
    void loadStimuli(int mode, const QString &top, const QString &bottom) override {
        if (dprobe::showsPictures(mode)) {
            for (auto [image, name] : {std::pair{f_.Image1, top}, std::pair{f_.Image2, bottom}}) {
                if (!DBform || !DBform->showPicture(image, name)) image->clear();
                image->show();
            }
            f_.Label1->hide();
            f_.Label2->hide();
        } else if (dprobe::showsWords(mode)) {
            kit::setPlainText(f_.Label1, top);
            kit::setPlainText(f_.Label2, bottom);
            f_.Label1->show();
            f_.Label2->show();
            f_.Image1->hide();
            f_.Image2->hide();
        }
    }
    void showStimuli(bool on) override { f_.Panel1->setVisible(on); }
    // adjustSize makes the label fit the new letter before it is placed. raise keeps it above the
    // stimulus panel it may overlap.
    void showProbe(const QString &letter, bool top) override {
        f_.letL->setText(letter);
        f_.letL->adjustSize();
        const int mode = f_.mode_;
        if (dprobe::isSide(mode))
            f_.letL->move(f_.Panel1->x() + (top ? kSideProbeLeft : kSideProbeRight), kSideProbeY);
        else if (dprobe::showsWords(mode))
            f_.letL->move(f_.width() / 2 - 40, top ? kTopWordProbeY : kBottomWordProbeY);
        else
            f_.letL->move(f_.width() / 2 - 40, top ? kTopProbeY : kBottomProbeY);
        f_.letL->show();
        f_.letL->raise();
    }
    void hideProbe() override { f_.letL->hide(); }
    // In mode 6 (joystick) the button stays hidden whatever the engine asks.
    void showResponseButton(bool on) override { f_.DPROBEN->setVisible(on && f_.mode_ != 6); }
    // The general pulse is always sent first. Level "1" adds the low output, "2" or "3" add the
    // high output, and any other level adds nothing. Each call's results go to the error memo
    // through reportLabJack.
    void stimulate(const QString &tmslevel) override {
        f_.reportLabJack(dprobe::zudoemg());
        if (tmslevel == QLatin1String("1"))
            f_.reportLabJack(dprobe::zudoemglow());
        else if (tmslevel == QLatin1String("2") || tmslevel == QLatin1String("3"))
            f_.reportLabJack(dprobe::zudoemghigh());
    }
    void runEnded(const dprobe::Summary &summary) override { f_.runEnded(summary); }

  private:
    TDPROBEform &f_;
};

// The presenter only keeps a reference to the form, so it can be built in the initialiser list.
// After every resize the left/right display is placed again, because the full-screen size can
// arrive late.
TDPROBEform::TDPROBEform(QWidget *parent)
    : TaskForm(QStringLiteral("DPROBEform"), QStringLiteral("DP"), parent),
      presenter_(std::make_unique<Presenter>(*this)) {
    resize(1280, 960);
    buildControls();
    buildPanel();
    placeOnResize(this, [this] {
        if (dprobe::isSide(mode_)) placeSideDisplay(*this);
    });
}

TDPROBEform::~TDPROBEform() = default;

// Timer2 runs every kTimerIntervalMs (5 ms) and drives Timer2Timer, which is the engine's only
// tick source.
void TDPROBEform::buildControls() {
    Timer2 = trialTimer();
    Timer2->setInterval(dprobe::kTimerIntervalMs);
    connect(Timer2, &kit::TaskTimer::timeout, this, &TDPROBEform::Timer2Timer);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image2 = new QLabel(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    // Plain text keeps an entered word from being read as rich text markup.
    for (QLabel *l : {Label1, Label2}) {
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        QFont f = l->font();
        f.setPointSize(20);
        l->setFont(f);
        l->hide();
    }
    Panel1->hide();

    // The probe and the cross are children of the form, not of Panel1, so hiding the stimulus
    // panel leaves them visible on their own.
    letL = new QLabel(this);
    letL->setObjectName(QStringLiteral("letL"));
    letL->hide();
    Panel_fix = new QWidget(this);
    Panel_fix->setObjectName(QStringLiteral("Panel_fix"));
    FixL = new QLabel(QStringLiteral("+"), Panel_fix);
    FixL->setObjectName(QStringLiteral("FixL"));
    Panel_fix->hide();

    // The button has no clicked connection. Presses reach it through TaskMouse, so the left and
    // right mouse buttons can give different answers.
    DPROBEN = new QPushButton(QStringLiteral("E (left) or F (right)"), this);
    DPROBEN->setObjectName(QStringLiteral("DPROBEN"));
    DPROBEN->resize(220, 60);
    DPROBEN->hide();
    startb = new QPushButton(QStringLiteral("Start"), this);
    startb->setObjectName(QStringLiteral("startb"));
    startb->resize(100, 40);
    connect(startb, &QPushButton::clicked, this, &TDPROBEform::startbClick);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->resize(600, 300);

    debuglabel = new QLabel(this);
    debuglabel->setObjectName(QStringLiteral("debuglabel"));
    debuglabel->setTextFormat(Qt::PlainText);
    debuglabel->move(10, 10);
    debuglabel->hide();
    errorMemo = new QPlainTextEdit(this);
    errorMemo->setObjectName(QStringLiteral("errorMemo"));
    errorMemo->setReadOnly(true);
    errorMemo->setGeometry(10, 10, 240, 60); // a corner the stimulus panels never reach
    errorMemo->hide();
    // The DAC test buttons start hidden, and their handlers write to the error memo.
    DACOnbtn = new QPushButton(QStringLiteral("DAC on"), this);
    DACOnbtn->setObjectName(QStringLiteral("DACOnbtn"));
    DACOnbtn->hide();
    DACoffbtn = new QPushButton(QStringLiteral("DAC off"), this);
    DACoffbtn->setObjectName(QStringLiteral("DACoffbtn"));
    DACoffbtn->hide();
    connect(DACOnbtn, &QPushButton::clicked, this, &TDPROBEform::DACOnbtnClick);
    connect(DACoffbtn, &QPushButton::clicked, this, &TDPROBEform::DACoffbtnClick);
}

// Three tabs: words, saved games and settings. FormShow hides the last two, and experimenterAccess
// shows them again.
void TDPROBEform::buildPanel() {
    inputwordspanel = new QTabWidget(this);
    inputwordspanel->setObjectName(QStringLiteral("inputwordspanel"));
    inputwordspanel->resize(656, 409);
    inputwordspanel->hide();

    wordsPage = new QWidget;
    auto *wl = new QVBoxLayout(wordsPage);
    Memo6 = new QPlainTextEdit(wordsPage);
    Memo6->setObjectName(QStringLiteral("Memo6"));
    wordsbtnGItems0 = new QPushButton(QStringLiteral("Open imp sentence file"), wordsPage);
    wordsbtnGItems1 = new QPushButton(QStringLiteral("Save"), wordsPage);
    wl->addWidget(Memo6);
    wl->addWidget(wordsbtnGItems0);
    wl->addWidget(wordsbtnGItems1);
    connect(wordsbtnGItems0, &QPushButton::clicked, this, &TDPROBEform::wordsbtnGItems0Click);
    connect(wordsbtnGItems1, &QPushButton::clicked, this, &TDPROBEform::wordsbtnGItems1Click);
    inputwordspanel->addTab(wordsPage, QStringLiteral("Input Words"));

    gamesPage = new QWidget;
    auto *gl = new QVBoxLayout(gamesPage);
    // The four columns follow the order of the cells fillSavedGames writes.
    DBGrid1 = new QTableWidget(0, 4, gamesPage);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({"tdate", "totn", "veskver", "level"});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    deletebtn = new QPushButton(QStringLiteral("Delete Game"), gamesPage);
    gl->addWidget(DBGrid1);
    gl->addWidget(deletebtn);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { DBGrid1DblClick(row); });
    connect(deletebtn, &QPushButton::clicked, this, &TDPROBEform::deletebtnClick);
    inputwordspanel->addTab(gamesPage, QStringLiteral("Saved games"));

    settingsPage = new QWidget;
    auto *sl = new QVBoxLayout(settingsPage);
    direction_rg = new QButtonGroup(settingsPage);
    // The radio buttons' ids 0, 1 and 2 index the presets in direction_rgClick.
    int id = 0;
    for (const char *caption :
         {"Vertical", "Horizantal (N2pc) with mouse/KB", "Horizantal (N2pc) with joystick"}) {
        auto *b = new QRadioButton(QString::fromUtf8(caption), settingsPage);
        direction_rg->addButton(b, id++);
        sl->addWidget(b);
    }
    connect(direction_rg, &QButtonGroup::idClicked, this, &TDPROBEform::direction_rgClick);
    showpicscb = new QCheckBox(QStringLiteral("Show pictures"), settingsPage);
    sl->addWidget(showpicscb);
    connect(showpicscb, &QCheckBox::clicked, this, &TDPROBEform::showpicscbClick);
    distance_tb = new QSlider(Qt::Horizontal, settingsPage);
    size_tb = new QSlider(Qt::Horizontal, settingsPage);
    for (QSlider *s : {distance_tb, size_tb}) {
        // Both sliders run from 0 to 200 and start at 100; their handlers act only in the
        // left/right modes.
        s->setRange(0, 200);
        s->setValue(100);
    }
    sl->addWidget(new QLabel(QStringLiteral("Distance"), settingsPage));
    sl->addWidget(distance_tb);
    sl->addWidget(new QLabel(QStringLiteral("Size"), settingsPage));
    sl->addWidget(size_tb);
    statusL = new QLabel(settingsPage);
    statusL->setObjectName(QStringLiteral("statusL"));
    sl->addWidget(statusL);
    connect(distance_tb, &QSlider::valueChanged, this, &TDPROBEform::distance_tbChange);
    connect(size_tb, &QSlider::valueChanged, this, &TDPROBEform::size_tbChange);
    inputwordspanel->addTab(settingsPage, QStringLiteral("Settings"));
}

// Positions everything relative to the form's current size. In the left/right modes,
// placeSideDisplay then replaces Panel1's and Panel_fix's geometry set here.
void TDPROBEform::layoutForMode(int mode) {
    const int W = width(), H = height();
    Panel1->move(W / 2 - 250, 80);
    Panel_fix->move(W / 2 - 35, 270);
    Panel_fix->resize(70, 40);
    startb->move(W / 2 - 50, H - 200);
    DPROBEN->move(W / 2 - 110, H - 200);
    Memo1->move(W / 2 - Memo1->width() / 2, 120);
    inputwordspanel->move(W - 656 - 25, H - 409 - 45);
    // Stretching from "stypes" applies only to the above/below layout; the left/right modes use
    // stretchpic or autosizepic instead.
    const bool stretch = kit::TaskDefinition::current().text(QStringLiteral("stypes")).trimmed() == "1";
    const QColor back = dprobe::isSide(mode) ? QColor(Qt::black) : QColor(Qt::lightGray);
    const QColor fore = dprobe::isSide(mode) ? QColor(Qt::white) : QColor(Qt::black);
    // Turning auto-fill off removes the black background that an earlier left/right run left on
    // the form.
    if (dprobe::isSide(mode))
        setBackground(this, Qt::black);
    else
        setAutoFillBackground(false);
    setBackground(Panel1, back);
    setBackground(Panel_fix, back);
    if (dprobe::isSide(mode)) {
        const kit::TaskDefinition d = kit::TaskDefinition::current();
        const int w = d.text(QStringLiteral("widepic")).toInt(),
                  h = d.text(QStringLiteral("heightpic")).toInt();
        // A width or height that is not positive, including text that is not a number, falls back
        // to 201 × 161.
        Image1->setGeometry(kSidePictureLeft, 225, w > 0 ? w : 201, h > 0 ? h : 161);
        Image2->setGeometry(kSidePictureRight, 225, w > 0 ? w : 201, h > 0 ? h : 161);
        const bool sideStretch = d.text(QStringLiteral("stretchpic")).trimmed() == "1" ||
                                 d.text(QStringLiteral("autosizepic")).trimmed() == "1";
        Image1->setScaledContents(sideStretch);
        Image2->setScaledContents(sideStretch);
        setTextColour(letL, fore, 76);
        setTextColour(FixL, fore, 36);
        debuglabel->setStyleSheet(QStringLiteral("color: green"));
        // Placed on the full screen's size (and again whenever it changes).
        enterFullScreen();
        placeSideDisplay(*this);
    } else {
        Panel1->resize(449, 426);
        Image1->setGeometry(113, 7, 201, 161);
        Image2->setGeometry(113, 226, 201, 161);
        Image1->setScaledContents(stretch);
        Image2->setScaledContents(stretch);
        setTextColour(letL, fore, 11);
        setTextColour(FixL, fore, 11);
    }
    // The label widths are set after Panel1 has its final width, which in the left/right modes
    // comes from placeSideDisplay.
    Label1->setGeometry(0, 80, Panel1->width(), 60);
    Label2->setGeometry(0, 280, Panel1->width(), 60);
    FixL->adjustSize();
    FixL->move((Panel_fix->width() - FixL->width()) / 2, (Panel_fix->height() - FixL->height()) / 2);
}

// Precedence of the instruction text: the SE text or the definition's "inst" comes first, then the
// programme notes are appended. A readable DPInstructionE.cinst in the home path replaces all of
// it.
void TDPROBEform::showInstructions(int mode) {
    (void)mode;
    const kit::TaskDefinition d = kit::TaskDefinition::current();
    // A locale name such as "sv_SE" gives the section after '_', here "SE".
    const QString country = QLocale().name().section(QLatin1Char('_'), 1).toUpper();
    if (country == QLatin1String("SE")) {
        Memo1->setPlainText(QString::fromUtf8(kSwedishInstructions));
        // The SE case also narrows the button, and it overrides the DoubleS label FormShow set
        // just before.
        DPROBEN->setText(QStringLiteral("E (vänster) eller F (höger)"));
        DPROBEN->resize(160, DPROBEN->height());
    } else {
        Memo1->setPlainText(d.text(QStringLiteral("inst")));
    }
    if (welcomesProgramme(programme())) {
        setWindowTitle(QStringLiteral("Welcome to the attention training programme"));
        Memo1->appendPlainText(
            QStringLiteral("\nNOTE: This process repeats for about 10-15 minutes. If you have any questions, "
                           "please call the study's help line."));
        Memo1->appendPlainText(
            QStringLiteral("\nDo something (or think about something) that makes you anxious before each "
                           "session, so that the training works on the worry you feel."));
    }
    QFile file(homePath(QStringLiteral("DPInstructionE.cinst")));
    if (file.exists() && file.open(QIODevice::ReadOnly))
        Memo1->setPlainText(QString::fromUtf8(file.readAll()));
}

// Resets state for each showing: the saved-game flag and joystick error flag are cleared, the
// joystick is closed, and the old engine is destroyed. Then the mode is read from the definition's
// "whatisit" before the layout and instructions are built.
void TDPROBEform::FormShow() {
    savedgame = false;
    joystickErrorShown_ = false;
    joystick_.close(); // a device plugged in since is found afresh
    engine_.reset();
    const kit::TaskDefinition d = kit::TaskDefinition::current();
    mode_ = d.text(QStringLiteral("whatisit")).trimmed().toInt();
    layoutForMode(mode_);
    refreshStatus();
    // Done before showInstructions, so under an SE locale the Swedish button text replaces this
    // label.
    if (d.text(QStringLiteral("DoubleS")).trimmed() == QLatin1String("2")) DPROBEN->setText("E (1)    F(7)");
    showInstructions(mode_);
    Memo1->show();
    startb->show();
    DPROBEN->hide();
    Panel1->hide();
    Panel_fix->hide();
    letL->hide();
    Label1->hide();
    Label2->hide();
    debuglabel->hide();
    errorMemo->hide();
    // The hub's word-entry path: the words page only.
    const hub::LaunchRequest &launch = hub::lastLaunch();
    // Only the hub's last launch of this very form fills the word list and may show the words
    // page; otherwise the list is emptied.
    const bool ours = launch.form == objectName();
    Memo6->setPlainText(ours ? launch.words : QString());
    inputwordspanel->setTabVisible(inputwordspanel->indexOf(gamesPage), false);
    inputwordspanel->setTabVisible(inputwordspanel->indexOf(settingsPage), false);
    inputwordspanel->setVisible(ours && launch.wordEntry);
    inputwordspanel->setCurrentWidget(wordsPage);
}

// sid and sida joined by '|', for example "12|a". It records whose level carriedLevel_ holds.
QString TDPROBEform::participantKey() const {
    const db::RunContext c = db::RunContext::current();
    return c.sid.toString() + QLatin1Char('|') + c.sida;
}

// Ignored while a run is going. The idiographic modes refuse to start on an empty list.
void TDPROBEform::startbClick() {
    if (engine_ && engine_->running()) return; // key "3" never restarts a run
    kit::TaskDefinition d = kit::TaskDefinition::current();
    const int mode = d.text(QStringLiteral("whatisit")).trimmed().toInt();
    if (mode == static_cast<int>(Mode::IdioWords) || mode == static_cast<int>(Mode::IdioPictures)) {
        // The participant's own list replaces the definition's.
        if (Memo6->toPlainText().trimmed().isEmpty()) {
            ui::ShowMessage(QStringLiteral("No idiographic list has been entered for \"%1\": enter it on the "
                                           "\"Input Words\" page first.")
                                .arg(d.name()));
            return;
        }
        // The entered list is set as "trials" on the definition that startRun receives.
        d.set(QStringLiteral("trials"), Memo6->toPlainText());
    }
    dprobe::Stats carried;
    // A loaded game carries its whole Stats. Otherwise only the level carries over, and only for
    // the participant who earned it; anyone else starts from the defaults. savedgame is set back
    // to false in FormShow.
    if (savedgame)
        carried = loaded_;
    else if (levelOwner_ == participantKey())
        carried.level = carriedLevel_;
    // The callback receives the definition as checked against dprobe::spec(). It hides the start
    // screen and builds a fresh Engine stamped with the run's context.
    startRun({.spec = dprobe::spec(), .definition = d}, [&](const kit::Checked &def) {
        mode_ = mode;
        Memo1->hide();
        startb->hide();
        inputwordspanel->hide();
        joystickErrorShown_ = false;
        Randomize();
        engine_ = std::make_unique<dprobe::Engine>(*presenter_, kit::Stamp::from(run().context()));
        engine_->start(def, carried, savedgame);
    });
}

// Left gives kRespLeft (E), right gives kRespRight (F), and any other button gives kRespOther. The
// debug text is refreshed after each press while the label is shown.
void TDPROBEform::DPROBENMouseDown(kit::MouseButton button) {
    if (!engine_) return;
    const int code = button == kit::MouseButton::Left    ? dprobe::kRespLeft
                     : button == kit::MouseButton::Right ? dprobe::kRespRight
                                                         : dprobe::kRespOther;
    engine_->respond(dprobe::Source::Mouse, code);
    if (debuglabel->isVisible() && engine_) kit::setPlainText(debuglabel, engine_->debugText());
}

void TDPROBEform::respondByKey(int code) {
    if (engine_) engine_->respond(dprobe::Source::Key, code);
}

// The joystick is polled in mode 6, or whenever InputDev is 0, judged by the engine's settings.
bool TDPROBEform::readsJoystick() const {
    return engine_ && (engine_->settings().mode == static_cast<int>(Mode::SideJoystick) ||
                       engine_->settings().inputDev == 0);
}

// Each tick reads the joystick only when needed and passes the buttons held to the engine. On a
// failed read the buttons stay 0, so the engine still counts toward its timeout.
void TDPROBEform::Timer2Timer() {
    if (!engine_ || !engine_->running()) return;
    unsigned buttons = 0;
    if (readsJoystick()) {
        const dprobe::JoyReading r = joystick_.read();
        // The timer stops while the message box is open so ticks do not pile up, and restarts only
        // if the engine still wants it. A good read re-arms the message for the next failure.
        if (r.result != dprobe::kJoyOk) {
            // One box per failure, with the poll paused while it is open.
            if (!joystickErrorShown_) {
                joystickErrorShown_ = true;
                Timer2->stop();
                ui::ShowMessage(dprobe::joystickErrorText(r.result));
                if (engine_->timerOn()) Timer2->start(dprobe::kTimerIntervalMs);
            }
        } else {
            joystickErrorShown_ = false;
            buttons = r.buttons;
        }
    }
    engine_->tick(buttons);
    if (debuglabel->isVisible()) kit::setPlainText(debuglabel, engine_->debugText());
}

// "1" answers left with either flag value. "2" unflagged or "7" flagged answers right. "3" acts as
// Start, which is ignored mid-run. F10 opens experimenter access. Any other key returns false and
// passes on.
bool TDPROBEform::TaskKey(const kit::KeyPress &key) {
    if (key.is(Qt::Key_1, false) || key.is(Qt::Key_1, true)) {
        respondByKey(dprobe::kRespLeft);
        return true;
    }
    if (key.is(Qt::Key_2, false) || key.is(Qt::Key_7, true)) {
        respondByKey(dprobe::kRespRight);
        return true;
    }
    if (key.is(Qt::Key_3, false)) {
        startbClick();
        return true;
    }
    if (key.key == Qt::Key_F10) {
        experimenterAccess();
        return true;
    }
    return false;
}

// Only presses on the response button reach the engine, and they are consumed.
bool TDPROBEform::TaskMouse(QWidget *target, kit::MouseButton button) {
    if (target != DPROBEN) return false;
    DPROBENMouseDown(button);
    return true;
}

// Developers skip the code. Everyone else must type the staff number for today, and a wrong code
// changes nothing. A correct code toggles the panel: when it was hidden, all three tabs, the
// refreshed saved games and the debug label appear; when it was shown, both are hidden.
void TDPROBEform::experimenterAccess() {
    const bool developer = vesk::session().developer;
    QString typed;
    if (!developer) {
        if (!askStaffNumber(typed)) return;
        const QString expected = QString::number(TPosform::staffNumber(1, QDate::currentDate()));
        if (!staff::sameSecret(typed.trimmed(), expected)) {
            ui::ShowMessage(QStringLiteral("Incorrect code, click participant to try again or to continue"));
            return;
        }
    }
    ui::ShowMessage(QStringLiteral("Correct code, welcome Experimenter"));
    // The state is read before any change, so each access flips the panel and the debug label
    // together.
    const bool show = !inputwordspanel->isVisible();
    for (QWidget *page : {wordsPage, gamesPage, settingsPage})
        inputwordspanel->setTabVisible(inputwordspanel->indexOf(page), true);
    if (show) fillSavedGames();
    inputwordspanel->setVisible(show);
    debuglabel->setVisible(show);
    if (show && engine_) kit::setPlainText(debuglabel, engine_->debugText());
    debuglabel->adjustSize();
}

// Grid rows and gameRows_ stay parallel, so grid row r loads or deletes the game whose id is
// gameRows_[r].
void TDPROBEform::fillSavedGames() {
    dprobe::SummaryStore store(studyDatabase());
    const auto games = store.games(db::RunContext::current());
    DBGrid1->setRowCount(static_cast<int>(games.size()));
    gameRows_.clear();
    for (int r = 0; r < static_cast<int>(games.size()); ++r) {
        const dprobe::SavedGame &g = games[static_cast<size_t>(r)];
        gameRows_.push_back(g.rowId);
        const QStringList cells{g.tdate, QString::number(g.totn), g.veskver, QString::number(g.level)};
        for (int c = 0; c < 4; ++c)
            DBGrid1->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

// Ignored mid-run or when the load fails. Otherwise the loaded Stats are kept and the run starts
// at once with the whole game carried.
void TDPROBEform::DBGrid1DblClick(int row) {
    if (row < 0 || row >= static_cast<int>(gameRows_.size())) return;
    if (engine_ && engine_->running()) return;
    dprobe::SummaryStore store(studyDatabase());
    const auto stats = store.load(gameRows_[static_cast<size_t>(row)]);
    if (!stats) return;
    loaded_ = *stats;
    savedgame = true;
    inputwordspanel->hide();
    startbClick();
}

// The grid is refilled after the delete so its rows match gameRows_ again.
void TDPROBEform::deletebtnClick() {
    const int row = DBGrid1->currentRow();
    if (row < 0 || row >= static_cast<int>(gameRows_.size())) return;
    dprobe::SummaryStore(studyDatabase()).remove(gameRows_[static_cast<size_t>(row)]);
    fillSavedGames();
}

// A cancelled dialog returns an empty path and changes nothing; the file is read as UTF-8 into the
// word list.
void TDPROBEform::wordsbtnGItems0Click() {
    const QString path = ui::openFileName(this, QStringLiteral("Open Dprobe word/pic file"), homeDir(),
                                          QStringLiteral("Text files (*.txt)"));
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::ShowMessage(QStringLiteral("Cannot read ") + path);
        return;
    }
    Memo6->setPlainText(QString::fromUtf8(file.readAll()));
}

// Stores the list in the participant's "regs" row and sets "dphave" to 1. The panel closes only
// when the post succeeds.
void TDPROBEform::wordsbtnGItems1Click() {
    if (!DBform) return;
    db::Dataset regs;
    regs.setDatabase(studyDatabase());
    regs.setTableName(QStringLiteral("regs"));
    const db::RunContext c = db::RunContext::current();
    if (!regs.open() || !regs.locate(QStringList{"sid", "sida"}, QVariantList{c.sid, c.sida})) {
        ui::ShowMessage(QStringLiteral("The participant's record was not found: the words were not saved."));
        return;
    }
    regs.edit();
    regs.fieldByName(QStringLiteral("dp")).setString(Memo6->toPlainText());
    regs.fieldByName(QStringLiteral("dphave")).setInteger(1);
    if (regs.post()) inputwordspanel->hide();
}

// Writes the chosen preset into the current definition's record. Joystick, for example, sets
// whatisit 6, framewidth 3500, fixt 500 and InputDev 0. The mouse/keyboard left/right preset
// leaves InputDev as it was. The restart message appears only after a successful post.
void TDPROBEform::direction_rgClick(int index) {
    struct Preset {
        const char *whatisit, *framewidth, *fixt, *inputDev;
    };
    static const Preset presets[] = {
        {"0", "0", "1", "1"}, {"5", "3500", "500", nullptr}, {"6", "3500", "500", "0"}};
    if (index < 0 || index > 2) return;
    db::Dataset &exp = definitions();
    const QString name = kit::TaskDefinition::current().name();
    // The definition must have a name found in the definitions table, or nothing is written.
    if (name.isEmpty() || !exp.locate(QStringLiteral("name"), name)) return;
    const Preset &p = presets[index];
    exp.edit();
    exp.fieldByName(QStringLiteral("whatisit")).setString(QString::fromLatin1(p.whatisit));
    exp.fieldByName(QStringLiteral("framewidth")).setString(QString::fromLatin1(p.framewidth));
    exp.fieldByName(QStringLiteral("fixt")).setString(QString::fromLatin1(p.fixt));
    if (p.inputDev) exp.fieldByName(QStringLiteral("InputDev")).setString(QString::fromLatin1(p.inputDev));
    if (exp.post()) ui::ShowMessage(QStringLiteral("Please restart vesk to make the changes take effect"));
    restoreWindow();
}

// When checked, the stimulus panel turns white and is shown; when unchecked, it turns light grey
// and is hidden.
void TDPROBEform::showpicscbClick() {
    const bool on = showpicscb->isChecked();
    setBackground(Panel1, on ? QColor(Qt::white) : QColor(Qt::lightGray));
    Panel1->setVisible(on);
    restoreWindow();
}

// An Image1 x of 0 or less is taken as 1 so the division never divides by zero.
void TDPROBEform::refreshStatus() {
    const double left = Image1->x() > 0 ? Image1->x() : 1;
    const double angle = std::tan(dist_le.toDouble() / left);
    statusL->setText(QStringLiteral("Left1: %1 |  Left2: %2 |  width1: %3 |  width2: %4 |  Visual Angle: %5")
                         .arg(Image1->x())
                         .arg(Image2->x())
                         .arg(Image1->width())
                         .arg(Image2->width())
                         .arg(angle, 0, 'f', 3));
}

// At position 100, Image1 moves to x 200 and Image2 to x 750 - 20 = 730.
void TDPROBEform::distance_tbChange() {
    if (!dprobe::isSide(mode_)) return;
    const int pos = distance_tb->value();
    Image1->move(pos + 100, Image1->y());
    Image2->move(750 - static_cast<int>(pos * 0.2), Image2->y());
    refreshStatus();
}

// At position 100, both pictures become 401 × 322.
void TDPROBEform::size_tbChange() {
    if (!dprobe::isSide(mode_)) return;
    const int pos = size_tb->value();
    Image1->resize(pos + 301, pos + 222);
    Image2->resize(pos + 301, pos + 222);
    refreshStatus();
}

// Every code is logged with a running count, even the no-error code. Only real errors open the
// memo and add the error string, the iteration and a separator. Group errors add the connection
// hint.
void TDPROBEform::ErrorHandler(long code, int iteration) {
    errorMemo->appendPlainText(QStringLiteral("Error num = %1  Voltage change = %2").arg(errornum).arg(code));
    ++errornum;
    if (code == labjack::LJE_NOERROR) return;
    char text[256] = {};
    labjack::ErrorToString(code, text);
    errorMemo->show();
    errorMemo->appendPlainText(QStringLiteral("Error number = %1").arg(code));
    errorMemo->appendPlainText(QStringLiteral("Error string = ") + QString::fromLatin1(text));
    errorMemo->appendPlainText(QStringLiteral("Iteration = %1").arg(iteration));
    errorMemo->appendPlainText(QString(30, QLatin1Char('+')));
    if (code > labjack::LJE_MIN_GROUP_ERROR)
        errorMemo->appendPlainText(QStringLiteral("Above error occured, please make sure DAC is connected"));
}

// The iteration is the code's position in the results, starting at 0.
void TDPROBEform::reportLabJack(const dprobe::Results &results) {
    int iteration = 0;
    for (labjack::LJ_ERROR code : results)
        ErrorHandler(code, iteration++);
}

// Logs the driver version, then sets the test voltage.
void TDPROBEform::DACOnbtnClick() {
    errorMemo->appendPlainText(QStringLiteral("UD Driver Version = ") +
                               QString::number(labjack::GetDriverVersion(), 'f', 3));
    errorMemo->appendPlainText(QString(32, QLatin1Char('+')));
    reportLabJack(dprobe::setDac(dprobe::kDacTestVolts));
}

void TDPROBEform::DACoffbtnClick() {
    reportLabJack(dprobe::setDac(0));
}

// Stores the level with the participant key, so a later Start for someone else does not inherit
// it.
void TDPROBEform::keepLevel() {
    if (!engine_) return;
    carriedLevel_ = engine_->stats().level;
    levelOwner_ = participantKey();
}

void TDPROBEform::savegame(const dprobe::Summary &summary) {
    dprobe::SummaryStore(studyDatabase()).save(summary, run().context());
}

// The accuracy is a proportion, shown as a percentage: 0.875 becomes "87.50". For programme 140,
// "userwhere" in regs is incremented, and the sign-in box follows only when the post succeeds.
void TDPROBEform::runEnded(const dprobe::Summary &summary) {
    savegame(summary);
    keepLevel();
    if (lessons) {
        if (lessons->AccuracyL) lessons->AccuracyL->setText(QString::number(summary.accuracy * 100, 'f', 2));
        if (lessons->MeanRTL) lessons->MeanRTL->setText(QString::number(summary.meanTickRt, 'f', 2));
    }
    if (programme() == 140 && Signin) {
        db::Dataset regs;
        regs.setDatabase(studyDatabase());
        regs.setTableName(QStringLiteral("regs"));
        const db::RunContext &c = run().context();
        if (regs.open() && regs.locate(QStringList{"sid", "sida"}, QVariantList{c.sid, c.sida})) {
            const qint64 where = regs.fieldByName(QStringLiteral("userwhere")).asInteger() + 1;
            regs.edit();
            regs.fieldByName(QStringLiteral("userwhere")).setInteger(where);
            if (regs.post()) Signin->userwhere->setText(QString::number(where));
        }
    }
}

// A run counts as played when it is still running with at least one trial. The session count adds
// 1 for the partial summary, because it is read before that summary is saved below.
void TDPROBEform::FormClose() {
    const bool played = engine_ && engine_->running() && engine_->pi() > 0;
    if (welcomesProgramme(programme()) && engine_) {
        const int sessions = dprobe::SummaryStore(studyDatabase()).count(run().context()) + (played ? 1 : 0);
        ui::ShowMessage(
            QStringLiteral("Thank you doing this exercise.  \nYou have completed %1 trials this time.\n"
                           "You have completed %2 sessions.\nOn the final screen, press exit to end "
                           "the program or continue\nto do another session")
                .arg(engine_->pi())
                .arg(sessions));
    }
    if (played) savegame(engine_->summary());
    TaskForm::FormClose();
}

// Keeps the level even mid-run, hides the whole display, and stops the engine so nothing more is
// presented or scored.
void TDPROBEform::TaskLeft() {
    keepLevel();
    Panel1->hide();
    Panel_fix->hide();
    letL->hide();
    DPROBEN->hide();
    if (engine_) engine_->stop();
}
