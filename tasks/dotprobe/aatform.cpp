/*
 * Builds the AAT form, maps the engine's presenter calls onto its widgets and carries joystick and
 * key input into the engine. The widgets are made hidden in the constructor and laid out around
 * the window centre in FormShow. Start runs the kit's startRun with an extra check that, in
 * joystick mode, acquires the stick. Only once the run has started is the poll timer run, so each
 * poll turns a changed stick state into move or button calls on the engine. When the run finishes
 * or the form is left, both timers stop and the stick is released, so no poll or queued click
 * reaches an engine that is over.
 */
#include "tasks/dotprobe/aatform.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/settings.h"
#include "data/dbform.h"

#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

using namespace vesk;

namespace {
constexpr int kPanelWidth = 840;
constexpr int kPanelHeight = 800;

// Frame colours 1 ... 5: money green (pull), sky blue (push), light 3-D grey,
// yellow, button face.
QColor frameColour(int colour) {
    // Colours 1 and 2 are the two that ask for a movement; every value other than 1 ... 4 gets the
    // default colour.
    switch (colour) {
    case 1:
        return QColor(0xC0, 0xDC, 0xC0);
    case 2:
        return QColor(0xA6, 0xCA, 0xF0);
    case 3:
        return QColor(0xE3, 0xE3, 0xE3);
    case 4:
        return QColor(0xFF, 0xFF, 0x00);
    default:
        return QColor(0xF0, 0xF0, 0xF0);
    }
}

// Returns a hidden titled box holding one plain-text label, which it also hands back through
// `label` so the caller can set the text later.
QGroupBox *experimenterPanel(QWidget *parent, const char *name, const QString &title, QLabel *&label) {
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    label = new QLabel(box);
    label->setTextFormat(Qt::PlainText);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(label);
    box->hide();
    return box;
}
} // namespace

class TAATform::Presenter final : public kit::FormPresenter<aat::Presenter> {
  public:
    explicit Presenter(TAATform &form) : FormPresenter(form), f_(form) {}

    // Serial and parallel ports write "1" for every marker; the LabJack the code.
    void marker(int code) override {
        // The code is only sent as a number on other marker kinds; serial and parallel ports carry
        // no code.
        const auto kind = f_.run().markers().kind();
        if (kind == markers::MarkerKind::Serial || kind == markers::MarkerKind::Parallel)
            f_.run().marker(QStringLiteral("1"));
        else
            f_.run().marker(code);
    }
    void finished() override { f_.finishRun(); }

    void loadTrial(int colour, const QString &picture) override {
        QPalette pal = f_.Panel1->palette();
        pal.setColor(QPalette::Window, frameColour(colour));
        f_.Panel1->setPalette(pal);
        // When there is no picture database, or the picture cannot be shown, the previous trial's
        // image is cleared rather than left on screen.
        if (!DBform || !DBform->showPicture(f_.Image1, picture)) f_.Image1->clear();
    }
    void showPicture(bool on) override {
        f_.Panel1->setVisible(on);
        // repaint() paints at once instead of at the next event-loop pass, so the picture appears
        // before the engine goes on.
        f_.repaint();
    }
    void setPictureSize(int px) override { f_.resizePicture(px); }
    void showFixation(bool on) override { f_.fixlabel->setVisible(on); }
    void showBars(int forward, int sideways) override {
        f_.TrackBar1->setValue(forward);
        f_.TrackBar2->setValue(sideways);
    }
    void showButtons(int buttons) override {
        f_.button1ind->setText((buttons & 1) ? QStringLiteral("B1 down") : QStringLiteral("B1 up"));
        f_.button2ind->setText((buttons & 2) ? QStringLiteral("B2 down") : QStringLiteral("B2 up"));
    }
    void showCurrent(const QString &text) override { f_.triallabel->setText(text); }
    void showSummary(const QString &text) override { f_.sumlabel->setText(text); }
    void showDebug(const QString &text) override { f_.debugmemo->setPlainText(text); }
    void togglePanel(int panel) override {
        // Panel 0 and 1 pick the two group boxes; any other value picks the debug memo.
        QWidget *w = panel == 0   ? static_cast<QWidget *>(f_.trialpanel)
                     : panel == 1 ? static_cast<QWidget *>(f_.sumpanel)
                                  : static_cast<QWidget *>(f_.debugmemo);
        // Each call flips the chosen display; raising it keeps it above overlapping widgets while
        // shown.
        w->setVisible(!w->isVisible());
        if (w->isVisible()) w->raise();
    }
    // The single-shot timer's timeout is wired to a click on newtrlbtn, so newtrlbtnClick runs
    // once control is back in the event loop rather than inside the current handler.
    void queueNextTrial() override { f_.nextTimer_->start(0); }

  private:
    TAATform &f_;
};

// Widgets are only created and sized here; their positions depend on the window size and are set
// in FormShow.
TAATform::TAATform(QWidget *parent)
    : TaskForm(QStringLiteral("aatform"), QStringLiteral("AAT"), parent),
      presenter_(std::make_unique<Presenter>(*this)), pollTimer_(new kit::TaskTimer(this)),
      nextTimer_(new kit::TaskTimer(this)) {
    resize(1024, 768);
    setAutoFillBackground(true);
    instmemo = new QPlainTextEdit(this);
    instmemo->setObjectName(QStringLiteral("instmemo"));
    instmemo->setReadOnly(true);
    instmemo->setFocusPolicy(Qt::NoFocus); // keys belong to the task
    instmemo->resize(600, 300);
    startb = new QPushButton(QStringLiteral("Start"), this);
    startb->setObjectName(QStringLiteral("startb"));
    startb->resize(100, 30);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    // Panel size 840 x 800: FormShow centres it by moving it half of each side up and left, and
    // resizePicture centres the picture inside it.
    Panel1->resize(kPanelWidth, kPanelHeight);
    Panel1->hide();
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);

    fixlabel = new QLabel(QStringLiteral("+"), this);
    fixlabel->setObjectName(QStringLiteral("fixlabel"));
    fixlabel->setFont(QFont(QStringLiteral("Arial"), 24, QFont::Bold));
    fixlabel->adjustSize();
    fixlabel->hide();

    TrackBar1 = new QSlider(Qt::Vertical, this);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    TrackBar2 = new QSlider(Qt::Horizontal, this);
    TrackBar2->setObjectName(QStringLiteral("TrackBar2"));
    // Both bars use the engine's step range 1 ... 10 and start at the centre step 5.
    for (QSlider *bar : {TrackBar1, TrackBar2}) {
        bar->setRange(aat::kMinStep, aat::kMaxStep);
        bar->setValue(aat::kCentre);
        bar->setEnabled(false); // shows the stick; only the task moves it
        bar->hide();
    }

    newtrlbtn = new QPushButton(this);
    newtrlbtn->setObjectName(QStringLiteral("newtrlbtn"));
    // The next-trial button is a tiny hidden target for queued clicks; it takes no focus so keys
    // stay with the form.
    newtrlbtn->setGeometry(1, 1, 10, 10);
    newtrlbtn->setFocusPolicy(Qt::NoFocus);
    newtrlbtn->hide();
    button1ind = new QLabel(this);
    button1ind->setObjectName(QStringLiteral("button1ind"));
    button1ind->hide();
    button2ind = new QLabel(this);
    button2ind->setObjectName(QStringLiteral("button2ind"));
    button2ind->hide();

    trialpanel = experimenterPanel(this, "trialpanel", QStringLiteral("Current trial"), triallabel);
    sumpanel = experimenterPanel(this, "sumpanel", QStringLiteral("Summary"), sumlabel);
    debugmemo = new QPlainTextEdit(this);
    debugmemo->setObjectName(QStringLiteral("debugmemo"));
    debugmemo->setReadOnly(true);
    debugmemo->setFocusPolicy(Qt::NoFocus);
    debugmemo->resize(300, 200);
    debugmemo->hide();

    // The poll timer stays stopped until a joystick-mode run starts.
    pollTimer_->setInterval(aat::kPollMs);
    nextTimer_->setSingleShot(true);
    connect(pollTimer_, &kit::TaskTimer::timeout, this, &TAATform::pollJoystick);
    // Zero-delay start of nextTimer_ → click on newtrlbtn → newtrlbtnClick → engine
    // nextTrialClick.
    connect(nextTimer_, &kit::TaskTimer::timeout, newtrlbtn, &QPushButton::click);
    connect(newtrlbtn, &QPushButton::clicked, this, &TAATform::newtrlbtnClick);
    connect(startb, &QPushButton::clicked, this, &TAATform::startbClick);
}

TAATform::~TAATform() = default;

void TAATform::FormShow() {
    // Every position is taken from the window centre, so FormShow must run after the window has
    // its final size.
    const int cx = width() / 2, cy = height() / 2;
    Panel1->move(cx - 420, cy - 400);
    startb->move(cx - 50, cy + instmemo->height() / 2);
    instmemo->move(cx - instmemo->width() / 2, cy - instmemo->height() / 2 - 60);
    fixlabel->move(cx - fixlabel->width() / 2, cy - fixlabel->height() / 2);
    trialpanel->setGeometry(10, 20, 220, 80);
    sumpanel->setGeometry(10, 110, 220, 340);
    debugmemo->move(width() - debugmemo->width() - 10, 20);

    const kit::TaskDefinition def = kit::TaskDefinition::current();
    // A readable instruction file in the home path takes precedence; otherwise the definition's
    // "inst" text is shown.
    QFile file(homePath(QStringLiteral("AATInstructionE.cinst")));
    if (file.exists() && file.open(QIODevice::ReadOnly | QIODevice::Text))
        instmemo->setPlainText(QString::fromUtf8(file.readAll()));
    else
        instmemo->setPlainText(def.text(QStringLiteral("inst")));
    // Joystick mode is InputDev 2 or above; only then is the next-trial button shown.
    const bool joystickMode = def.text(QStringLiteral("InputDev")).trimmed().toDouble() >= 2;
    newtrlbtn->setVisible(joystickMode);

    // Placeholder labels until the engine sends its first texts.
    triallabel->setText(QStringLiteral("Reponse latency: \nAccuracy:        "));
    sumlabel->setText(
        QStringLiteral("Total trials: \nMean rt:         \nOverll accuracy: \nPull Disgust  rt: \n"
                       "Push Disgust rt: \nPull Neutral  rt: \nPush Neutral rt: \nPull Positive rt: \n"
                       "Push Positve rt: \n\nDBias:            \nNuBias:          \n"
                       "PosBias:          \n\nUDPull:           \nUDPush:          \n"
                       "UPPull:           \nUPPush:          \nDUPP:             "));
    instmemo->show();
    startb->show();
    Panel1->hide();
    fixlabel->hide();
}

void TAATform::startbClick() {
    bool joystickMode = false, acquired = false;
    // Runs as the extra check of startRun. In keyboard mode, or when the stick can be acquired, it
    // returns an empty string; otherwise a message with the joystick error and what to do.
    const auto device = [&](const kit::Checked &def) {
        joystickMode = def.integer(QStringLiteral("InputDev")) >= 2;
        // The assignment sits inside the condition so that acquire() is only tried in joystick
        // mode and `acquired` records whether it worked.
        if (!joystickMode || (acquired = joystick_.acquire())) return QString();
        return QStringLiteral("No joystick found: ") + joystick_.error() +
               QStringLiteral("\nConnect the joystick and press Start again.");
    };
    if (!startRun({.spec = aat::spec(), .more = device}, engine_, *presenter_)) {
        // A stick acquired by the check is released again when the run does not start.
        if (acquired) releaseJoystick();
        return;
    }
    if (joystickMode) pollTimer_->start();
}

void TAATform::TaskBegun() {
    instmemo->hide();
    startb->hide();
    // Focus goes to the form so key presses reach TaskKey.
    setFocus();
}

void TAATform::pollJoystick() {
    // The state is taken before polling, since poll() replaces it with the new one.
    const aat::StickState before = joystick_.state();
    const auto now = joystick_.poll();
    if (!now) return;
    if (now->x != before.x || now->y != before.y) MMJOY1MOVE(now->x, now->y);
    if (now->buttons != before.buttons) {
        // Any newly set bit counts as a press and reports all current flags: before 01, now 10
        // gives 10 & ~01 = 10, so this is button down; only releases with no new press are
        // reported as up.
        if (now->buttons & ~before.buttons)
            MMJOY1BUTTONDOWN(now->buttons);
        else
            MMJOY1BUTTONUP(now->buttons);
    }
}

void TAATform::MMJOY1MOVE(int x, int y) {
    if (engine_) engine_->move(x, y);
}

void TAATform::MMJOY1BUTTONDOWN(int buttons) {
    if (engine_) engine_->buttonDown(buttons);
}

void TAATform::MMJOY1BUTTONUP(int buttons) {
    if (engine_) engine_->buttonUp(buttons);
}

void TAATform::newtrlbtnClick() {
    pollJoystick(); // stick changes that waited during the pause count first
    if (engine_) engine_->nextTrialClick();
}

bool TAATform::TaskKey(const kit::KeyPress &key) {
    // False while there is no engine, so the key is left to the form.
    return engine_ && engine_->key(key);
}

void TAATform::resizePicture(int px) {
    // Centres a px-square picture in the panel: px 400 gives x = 420 - 200 = 220 and y = 400 - 200
    // = 200.
    Image1->setGeometry(kPanelWidth / 2 - px / 2, kPanelHeight / 2 - px / 2, px, px);
}

void TAATform::releaseJoystick() {
    // Both timers stop first, so neither a poll nor a queued next-trial click follows the release.
    pollTimer_->stop();
    nextTimer_->stop();
    joystick_.release();
}

void TAATform::finishRun() {
    // Reached through the presenter's finished(); the stick is released before the kit ends the
    // run.
    releaseJoystick();
    Panel1->hide();
    fixlabel->hide();
    endRun();
}

void TAATform::TaskLeft() {
    releaseJoystick();
    // Leaving mid-run also stops the engine, so later calls find it not running.
    if (engine_) engine_->stop();
    fixlabel->hide();
}
