/*
 * Builds the procedures' screen and connects it to beep::Engine. The nested Presenter turns the
 * engine's requests into widget changes. Each button slot forwards its press to the engine and
 * does nothing while engine_ is null; only the two sound slots work without it. FormShow lays out
 * the size-dependent widgets, resets the screen, starts a run and creates the engine in the run's
 * definition callback; the radio group then reveals one procedure's first button. Presses on the
 * response button reach the engine through TaskMouse, and TaskLeft stops sound and drops the
 * engine.
 */
#include "tasks/inhibition/beepform.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/settings.h"
#include "data/dbform.h"
#include "markers/radiogroup.h"
#include "tasks/kit/mediaplayer.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace vesk;

// Implements only the drawing and sound calls declared in beep::Presenter. The TaskPresenter calls
// the engine also makes (wait, marker, checkpoint, trialLine, finished) are not overridden here.
class TbeepForm::Presenter final : public kit::FormPresenter<beep::Presenter> {
  public:
    explicit Presenter(TbeepForm &form) : FormPresenter(form), f_(form) {}
    // Text is set before adjustSize so the width fits it. The label is centred across the form,
    // 140 px above its middle: a 600 px line on a 1024 × 768 form sits at (212, 244).
    void showLine(const QString &text) override {
        kit::setPlainText(f_.lineL, text);
        f_.lineL->adjustSize();
        f_.lineL->move((f_.width() - f_.lineL->width()) / 2, f_.height() / 2 - 140);
        f_.lineL->setVisible(!text.isEmpty());
    }
    void showFixation(bool on) override { f_.fixL->setVisible(on); }
    // Procedures means the radio group, not a button: it is cleared to no selection each time it
    // is shown or hidden. Other values map through button().
    void showButton(beep::Button b, bool on) override {
        if (b == beep::Button::Procedures) {
            f_.breathrestRgroup->setItemIndex(-1);
            f_.breathrestRgroup->setVisible(on);
            return;
        }
        if (QPushButton *button = f_.button(b)) button->setVisible(on);
    }
    // Hiding keeps the old text; only a non-empty text replaces it.
    void showStimulus(const QString &text) override {
        if (!text.isEmpty()) f_.oddballPanel->setText(text);
        f_.oddballPanel->setVisible(!text.isEmpty());
    }
    void setResponseCaption(const QString &caption) override { f_.XOButton->setText(caption); }
    // Returns false without a message when there is no database or no stored beep, and with a
    // message when playback fails. A sound already playing is stopped first, and the played name
    // carries the suffix the bytes match.
    bool playBeep() override {
        if (!DBform || !DBform->ABSDatabase1) return false;
        const beep::StoredSound sound = beep::storedBeep(*DBform->ABSDatabase1);
        if (sound.bytes.isEmpty()) return false; // nothing stored: nothing played, no message
        kit::media().stop();
        const QString name = beep::playedName(sound.bytes, sound.name);
        if (kit::media().play({sound.bytes, name, kit::PlayMode::Background, nullptr})) return true;
        ui::ShowMessage(QStringLiteral("The stored sound %1 cannot be played.").arg(sound.name));
        return false;
    }

  private:
    TbeepForm &f_;
};

namespace {

// Every button starts hidden at 180 × 36; the object name lets it be found by name.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->resize(180, 36);
    b->hide();
    return b;
}

} // namespace

// Builds every widget hidden except the procedure group, which starts with no item selected.
// Positions that depend on the form's size are set in FormShow.
TbeepForm::TbeepForm(QWidget *parent)
    : TaskForm(QStringLiteral("beepForm"), QStringLiteral("VURO 1.0"), parent),
      presenter_(std::make_unique<Presenter>(*this)) {
    resize(1024, 768);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    breathrestRgroup = new RadioGroup(QStringLiteral("breathrestRgroup"),
                                      QStringLiteral("Breathing task or Resting state or oddball"),
                                      {QStringLiteral("Breathing task"), QStringLiteral("Resting State"),
                                       QStringLiteral("Oddball_1"), QStringLiteral("Oddball_2")},
                                      -1, this);
    breathrestRgroup->resize(300, 160);
    breathrestRgroup->move(40, 40);
    pracbtn = makeButton(this, "pracbtn", QStringLiteral("Practice"));
    StartB = makeButton(this, "StartB", QStringLiteral("Start Pre"));
    startbpost = makeButton(this, "startbpost", QStringLiteral("Start Post"));
    Button1 = makeButton(this, "Button1", QStringLiteral("Time 2"));
    Button2 = makeButton(this, "Button2", QStringLiteral("Time 3"));
    Button3 = makeButton(this, "Button3", QStringLiteral("Time 4"));
    playsndbtn = makeButton(this, "playsndbtn", QStringLiteral("Play sound"));
    loadsoundbtn = makeButton(this, "loadsoundbtn", QStringLiteral("Load Media"));
    startrestbtn = makeButton(this, "startrestbtn", QStringLiteral("Resting state start"));
    eyesopenbtn = makeButton(this, "eyesopenbtn", QStringLiteral("Eyes open"));
    eyesclosedbtn = makeButton(this, "eyesclosedbtn", QStringLiteral("Eyes closed"));
    oddballstartbutton = makeButton(this, "oddballstartbutton", QStringLiteral("Start"));
    XOButton = makeButton(this, "XOButton", QLatin1String(beep::kCaption1));
    XOButton->resize(240, 48);

    const int left = 40;
    int top = 240;
    // Breathing buttons stack 44 px apart from y = 240: Practice at 240, Start Pre at 284, down to
    // Time 4 at 460. The resting start shares 240 with Practice.
    for (QPushButton *b : {pracbtn, StartB, startbpost, Button1, Button2, Button3}) {
        b->move(left, top);
        top += 44;
    }
    startrestbtn->move(left, 240);

    oddballPanel = new QLabel(this);
    oddballPanel->setObjectName(QStringLiteral("oddballPanel"));
    oddballPanel->setAlignment(Qt::AlignCenter);
    oddballPanel->setTextFormat(Qt::PlainText);
    QFont stim(QStringLiteral("Arial"));
    stim.setPixelSize(72);
    stim.setBold(true);
    oddballPanel->setFont(stim);
    oddballPanel->resize(200, 120);
    oddballPanel->hide();

    fixL = new QLabel(QStringLiteral("+"), this);
    fixL->setObjectName(QStringLiteral("fixL"));
    QFont fix(QStringLiteral("Arial"));
    fix.setPixelSize(48);
    fix.setBold(true);
    fixL->setFont(fix);
    fixL->adjustSize();
    fixL->hide();

    lineL = new QLabel(this);
    lineL->setObjectName(QStringLiteral("lineL"));
    lineL->setTextFormat(Qt::PlainText);
    QFont line(QStringLiteral("Arial"));
    line.setPixelSize(18);
    lineL->setFont(line);
    lineL->hide();

    connect(breathrestRgroup, &RadioGroup::Click, this, &TbeepForm::breathrestRgroupClick);
    connect(pracbtn, &QPushButton::clicked, this, &TbeepForm::pracbtnClick);
    connect(StartB, &QPushButton::clicked, this, &TbeepForm::StartBClick);
    connect(startbpost, &QPushButton::clicked, this, &TbeepForm::startbpostClick);
    connect(Button1, &QPushButton::clicked, this, &TbeepForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TbeepForm::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TbeepForm::Button3Click);
    connect(playsndbtn, &QPushButton::clicked, this, &TbeepForm::playsndbtnClick);
    connect(loadsoundbtn, &QPushButton::clicked, this, &TbeepForm::loadsoundbtnClick);
    connect(startrestbtn, &QPushButton::clicked, this, &TbeepForm::startrestbtnClick);
    connect(eyesopenbtn, &QPushButton::clicked, this, &TbeepForm::eyesopenbtnClick);
    connect(eyesclosedbtn, &QPushButton::clicked, this, &TbeepForm::eyesclosedbtnClick);
    connect(oddballstartbutton, &QPushButton::clicked, this, &TbeepForm::oddballstartbuttonClick);
}

TbeepForm::~TbeepForm() = default;

// Procedures has no button (it is the radio group), so it gives nullptr.
QPushButton *TbeepForm::button(beep::Button b) const {
    switch (b) {
    case beep::Button::Practice:
        return pracbtn;
    case beep::Button::StartPre:
        return StartB;
    case beep::Button::StartPost:
        return startbpost;
    case beep::Button::Time2:
        return Button1;
    case beep::Button::Time3:
        return Button2;
    case beep::Button::Time4:
        return Button3;
    case beep::Button::RestStart:
        return startrestbtn;
    case beep::Button::EyesOpen:
        return eyesopenbtn;
    case beep::Button::EyesClosed:
        return eyesclosedbtn;
    case beep::Button::OddballStart:
        return oddballstartbutton;
    case beep::Button::Response:
        return XOButton;
    case beep::Button::Procedures:
        break;
    }
    return nullptr;
}

// findChildren searches recursively, so the parent check hides only the form's own buttons and
// leaves any buttons inside child widgets alone.
void TbeepForm::resetScreen() {
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->parent() == this) b->hide();
    oddballPanel->hide();
    fixL->hide();
    lineL->hide();
    breathrestRgroup->setItemIndex(-1);
    breathrestRgroup->show();
}

// Positions depend on the current size, so they are set on each showing. The old engine is
// discarded before startRun, so a failed start leaves none; the new one is built in the callback
// with the checked definition.
void TbeepForm::FormShow() {
    const int W = width(), H = height();
    oddballPanel->move((W - oddballPanel->width()) / 2, 200);
    fixL->move(W / 2 - 80, 270);
    XOButton->move((W - XOButton->width()) / 2, H - 300);
    oddballstartbutton->move((W - oddballstartbutton->width()) / 2, H - 200);
    resetScreen();
    engine_.reset();
    // Each showing is one run: its row, and the marker port opened once.
    const bool started = startRun({.spec = beep::spec()}, [this](const kit::Checked &def) {
        engine_ = std::make_unique<beep::Engine>(*presenter_, kit::Stamp::from(run().context()));
        engine_->setDefinition(def);
    });
    if (!started) {
        breathrestRgroup->hide(); // nothing can run; closing leads back to the hub
        return;
    }
    if (run().resumed()) {
        // Only the oddball stores trials: a continued run goes on at its Start, in
        // the variant it was begun with.
        breathrestRgroup->hide();
        // whichball may be unset here: an invalid property reads as 0, oddballStart turns it into
        // 1, and the restored variant then replaces it at the first checkpoint.
        oddballstartbutton->show();
    }
}

// Items 2 and 3 store variants 1 and 2 on the Start button for oddballstartbuttonClick to read.
// Any other index returns with the group still shown; otherwise the chosen procedure's first
// button replaces the group.
void TbeepForm::breathrestRgroupClick() {
    if (!engine_) return;
    switch (breathrestRgroup->ItemIndex()) {
    case 0:
        pracbtn->show();
        break;
    case 1:
        startrestbtn->show();
        break;
    case 2:
    case 3:
        oddballstartbutton->setProperty("whichball", breathrestRgroup->ItemIndex() - 1);
        oddballstartbutton->show();
        break;
    default:
        return;
    }
    breathrestRgroup->hide();
}

void TbeepForm::pracbtnClick() {
    if (engine_) engine_->breathStep(beep::Step::Practice);
}

void TbeepForm::StartBClick() {
    if (engine_) engine_->breathStep(beep::Step::Start, beep::Schedule::Pre);
}

void TbeepForm::startbpostClick() {
    if (engine_) engine_->breathStep(beep::Step::Start, beep::Schedule::Post);
}

void TbeepForm::Button1Click() {
    if (engine_) engine_->breathStep(beep::Step::Time2);
}

void TbeepForm::Button2Click() {
    if (engine_) engine_->breathStep(beep::Step::Time3);
}

void TbeepForm::Button3Click() {
    if (engine_) engine_->breathStep(beep::Step::Time4);
}

// Runs without an engine or a run; it only needs a database.
void TbeepForm::playsndbtnClick() {
    presenter_->playBeep();
}

// A cancelled dialog gives an empty path and nothing is stored; a failed store shows the one text
// storeSound returns.
void TbeepForm::loadsoundbtnClick() {
    if (!DBform || !DBform->ABSDatabase1) return;
    const QString path = ui::openFileName(this, QStringLiteral("Load Media"), homeDir(),
                                          QStringLiteral("Sounds (*.wav *.mp3 *.ogg);;All files (*)"));
    if (path.isEmpty()) return;
    if (const QString error = beep::storeSound(*DBform->ABSDatabase1, path); !error.isEmpty())
        ui::ShowMessage(error);
}

void TbeepForm::startrestbtnClick() {
    if (engine_) engine_->restStart();
}

void TbeepForm::eyesopenbtnClick() {
    if (engine_) engine_->eyesOpen();
}

void TbeepForm::eyesclosedbtnClick() {
    if (engine_) engine_->eyesClosed();
}

// A press while the oddball runs is ignored, so the order and position are not rebuilt mid-run.
void TbeepForm::oddballstartbuttonClick() {
    if (!engine_ || engine_->oddballRunning()) return;
    engine_->oddballStart(oddballstartbutton->property("whichball").toInt());
}

void TbeepForm::XOButtonMouseDown(kit::MouseButton button) {
    if (engine_) engine_->answer(button);
}

// Consumes every press on the response button, even one the engine ignores; presses elsewhere go
// back to the task kit.
bool TbeepForm::TaskMouse(QWidget *target, kit::MouseButton button) {
    if (target != XOButton) return false;
    XOButtonMouseDown(button);
    return true;
}

// Stops playback first, then drops the engine; after that every engine slot does nothing until the
// next showing.
void TbeepForm::TaskLeft() {
    kit::media().stop();
    engine_.reset();
}
