/*
 * Builds the gambling form and links it to gamble::Engine. The nested Presenter turns the engine's
 * requests into showing and hiding the doors, the fixation cross, the arrow label, the next button
 * and the debug text. The form in turn forwards keys, door clicks, next-round presses and Timer1
 * ticks to the engine. showStartScreen drops engine_, so input outside a run reaches no engine,
 * and startRun is handed engine_ with the presenter. FormShow places the widgets from the current
 * size and loads the instructions from the task definition.
 */
#include "tasks/inhibition/gambleform.h"

#include "app/forms.h"
#include "app/session.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace vesk;

namespace {

const QColor kScreen = Qt::black;
const QColor kNoResponseScreen(192, 192, 192); // silver
const QColor kWinColour(0, 255, 0);            // lime
const QColor kLossColour(255, 0, 0);

// The one closed door shown on both sides.
QPixmap doorPicture() {
    // Draws a 160 by 260 door: a brown panel inside a thin black border, an outer frame, two inset
    // panels and a round knob on the right.
    QPixmap pm(160, 260);
    pm.fill(Qt::black);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(4, 4, 152, 256), QColor(120, 72, 32));
    p.setPen(QPen(QColor(70, 40, 16), 4));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(6, 6, 148, 252));
    p.drawRect(QRect(22, 22, 116, 90));
    p.drawRect(QRect(22, 132, 116, 110));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(220, 190, 60));
    p.drawEllipse(QPoint(132, 132), 8, 8);
    return pm;
}

// Sets the window colour through the palette. It shows only because the form turns on
// autoFillBackground.
void paintScreen(QWidget &w, const QColor &colour) {
    QPalette pal = w.palette();
    pal.setColor(QPalette::Window, colour);
    w.setPalette(pal);
}

} // namespace

// Maps each engine request onto the form's widgets. The form owns this object through presenter_
// and outlives it.
class TgambleForm::Presenter final : public kit::FormPresenter<gamble::Presenter> {
  public:
    explicit Presenter(TgambleForm &form) : FormPresenter(form), f_(form) {}
    void showFixation(bool on) override { f_.fixL->setVisible(on); }
    void showDoors(bool on) override {
        f_.Image1->setVisible(on);
        f_.Image2->setVisible(on);
    }
    // None only hides the label. A win shows an up arrow in lime and a loss a down arrow in red.
    void showOutcome(gamble::Outcome outcome) override {
        if (outcome == gamble::Outcome::None) {
            f_.arrowL->hide();
            return;
        }
        const bool win = outcome == gamble::Outcome::Win;
        arrow(win ? QStringLiteral("\u2191") : QStringLiteral("\u2193"), win ? kWinColour : kLossColour);
    }
    void showNextButton(bool on) override { f_.goodBTN->setVisible(on); }
    // Turns the whole form silver and reuses the arrow label for the black "No response" text.
    // Turning it off restores the black screen and clears the label.
    void showNoResponse(bool on) override {
        paintScreen(f_, on ? kNoResponseScreen : kScreen);
        if (on) {
            arrow(QLatin1String(gamble::kNoResponseText), Qt::black);
        } else {
            f_.arrowL->clear();
            f_.arrowL->hide();
        }
    }
    void debugText(const QString &text) override { kit::setPlainText(f_.debugL, text); }

  private:
    // adjustSize fits the label to each new text, so the 96-pixel arrow and the longer "No
    // response" both grow from the same top-left position.
    void arrow(const QString &text, const QColor &colour) {
        QPalette pal = f_.arrowL->palette();
        pal.setColor(QPalette::WindowText, colour);
        f_.arrowL->setPalette(pal);
        f_.arrowL->setText(text);
        f_.arrowL->adjustSize();
        f_.arrowL->show();
    }
    TgambleForm &f_;
};

TgambleForm::TgambleForm(QWidget *parent)
    : TaskForm(QStringLiteral("gambleForm"), QStringLiteral("Choices"), parent),
      presenter_(std::make_unique<Presenter>(*this)) {
    resize(1024, 768);
    setAutoFillBackground(true);
    paintScreen(*this, kScreen);

    instMemo = new QPlainTextEdit(this);
    instMemo->setObjectName(QStringLiteral("instMemo"));
    instMemo->setReadOnly(true);
    instMemo->setFocusPolicy(Qt::NoFocus); // keys go to the form, never into the text
    instMemo->resize(600, 300);
    startBTN = new QPushButton(QStringLiteral("Start"), this);
    startBTN->setObjectName(QStringLiteral("startBTN"));
    startBTN->resize(100, 32);
    goodBTN = new QPushButton(QStringLiteral("Click for Next Round"), this);
    goodBTN->setObjectName(QStringLiteral("goodBTN"));
    goodBTN->resize(300, 40);
    choosebutton = new QPushButton(QStringLiteral("Choose or Wait"), this);
    choosebutton->setObjectName(QStringLiteral("choosebutton"));
    // Kept hidden. Its click only sets choosestate_ and stops Timer1.
    choosebutton->hide();

    // One pixmap serves both doors, and each label takes its size, so FormShow can place the doors
    // by width.
    const QPixmap door = doorPicture();
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    for (QLabel *image : {Image1, Image2}) {
        image->setPixmap(door);
        image->resize(door.size());
    }

    fixL = new QLabel(QStringLiteral("+"), this);
    fixL->setObjectName(QStringLiteral("fixL"));
    QFont big(QStringLiteral("Arial"));
    big.setPixelSize(48);
    big.setBold(true);
    fixL->setFont(big);
    QPalette white = fixL->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    fixL->setPalette(white);
    fixL->adjustSize();

    arrowL = new QLabel(this);
    arrowL->setObjectName(QStringLiteral("arrowL"));
    // Plain text keeps the arrow and message from being read as markup.
    arrowL->setTextFormat(Qt::PlainText);
    QFont arrowFont(QStringLiteral("Arial"));
    arrowFont.setPixelSize(96);
    arrowFont.setBold(true);
    arrowL->setFont(arrowFont);

    debugL = new QLabel(this);
    debugL->setObjectName(QStringLiteral("debugL"));
    debugL->setTextFormat(Qt::PlainText);
    debugL->setPalette(white);
    debugL->move(10, 10);
    debugL->resize(320, 300);
    debugL->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Hidden until F10 in a developer session.
    debugL->hide();

    Timer1 = trialTimer();
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Each timeout goes to Timer1Timer, which passes it on to the engine's timeUp.
    connect(Timer1, &kit::TaskTimer::timeout, this, &TgambleForm::Timer1Timer);
    connect(startBTN, &QPushButton::clicked, this, &TgambleForm::startBTNClick);
    connect(goodBTN, &QPushButton::clicked, this, &TgambleForm::goodBTNClick);
    connect(choosebutton, &QPushButton::clicked, this, &TgambleForm::choosebuttonClick);
    showStartScreen();
}

TgambleForm::~TgambleForm() = default;

void TgambleForm::FormShow() {
    // Example: at 1024 by 768 with 160-pixel doors, the left door goes to x 272 and the right one
    // to x 592, both at y 234.
    const int W = width(), H = height(), w = Image1->width();
    arrowL->move(W / 2 - 20, H / 2 - 30);
    fixL->move(W / 2 - 20, H / 2 - 60);
    Image1->move(W / 2 - w - 80, H / 2 - 150);
    Image2->move(W / 2 + w - 80, H / 2 - 150);
    startBTN->move(W / 2 - 50, H - 200);
    goodBTN->move(W / 2 - 150, H - 200);
    instMemo->move(W / 2 - instMemo->width() / 2, H / 2 - instMemo->height() / 2 - 60);
    instMemo->setPlainText(kit::TaskDefinition::current().text(QStringLiteral("inst")));
    showStartScreen();
}

void TgambleForm::showStartScreen() {
    // Dropping the engine first makes the door, key, button and timer handlers do nothing until
    // the next Start.
    engine_.reset();
    paintScreen(*this, kScreen);
    instMemo->show();
    startBTN->show();
    goodBTN->hide();
    Image1->hide();
    Image2->hide();
    fixL->hide();
    arrowL->clear();
    arrowL->hide();
}

void TgambleForm::startBTNClick() {
    // Only from the start screen: a running run is never restarted.
    if (!startBTN->isVisible() || (engine_ && engine_->running())) return;
    startRun({.spec = gamble::spec()}, engine_, *presenter_);
}

void TgambleForm::TaskBegun() {
    instMemo->hide();
    startBTN->hide();
    choosestate_ = false;
}

void TgambleForm::goodBTNClick() {
    // The engine's flag keeps a press outside the between-trials wait from showing the doors.
    if (engine_ && engine_->waitingForButton()) engine_->showDoors();
}

void TgambleForm::processchoice(int what) {
    if (engine_) engine_->choose(what);
}

bool TgambleForm::mouseAllowed() const {
    // Door clicks count only when InputDev is 0. With any other device, only keys choose.
    return engine_ && engine_->settings().inputDev == 0;
}

void TgambleForm::Image1Click() {
    if (mouseAllowed()) processchoice(gamble::kLeftDoor);
}

void TgambleForm::Image2Click() {
    if (mouseAllowed()) processchoice(gamble::kRightDoor);
}

void TgambleForm::Timer1Timer() {
    // With no engine the timer is stopped, so stray ticks do not keep arriving.
    if (engine_)
        engine_->timeUp();
    else
        Timer1->stop();
}

void TgambleForm::choosebuttonClick() {
    choosestate_ = true;
    Timer1->stop();
}

bool TgambleForm::TaskKey(const kit::KeyPress &key) {
    // Left arrow or 1 chooses the left key, and right arrow or 2 the right key. 3 acts as the
    // Start button. F10 toggles the debug text in developer sessions only. These keys count as
    // handled even when no engine takes them.
    switch (key.key) {
    case Qt::Key_Left:
    case Qt::Key_1:
        processchoice(gamble::kLeftKey);
        return true;
    case Qt::Key_Right:
    case Qt::Key_2:
        processchoice(gamble::kRightKey);
        return true;
    case Qt::Key_3:
        startBTNClick();
        return true;
    case Qt::Key_F10:
        if (vesk::session().developer) debugL->setVisible(!debugL->isVisible());
        return true;
    default:
        return false;
    }
}

bool TgambleForm::TaskMouse(QWidget *target, kit::MouseButton button) {
    // Any button on a door is consumed, but only the left button makes a choice.
    if (target != Image1 && target != Image2) return false;
    if (button == kit::MouseButton::Left) {
        if (target == Image1)
            Image1Click();
        else
            Image2Click();
    }
    return true;
}

void TgambleForm::TaskLeft() {
    // Leaving the task returns to the start screen and drops the engine.
    showStartScreen();
}
