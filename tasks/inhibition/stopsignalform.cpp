/*
 * Draws the stop-signal task: four circle labels, a red X between the inner pair, a hint line,
 * fixation, cue, feedback and log, plus an error box and two DAC buttons. The nested Presenter
 * turns the engine's calls into label text and visibility. TaskKeyChange keeps a mask of the held
 * arrows and modifiers on every key change, and TaskKey passes that mask, not the key itself, to
 * the engine. startbtnClick starts a run, TaskBegun swaps the instructions for the panel and
 * raises the DAC output, and finished swaps them back.
 */
#include "tasks/inhibition/stopsignalform.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace vesk;

namespace {
constexpr int kCircle = 120;
// 680 px: the circles sit at 0, 160, 400 and 560, so the last one ends at the panel edge, and the
// X spans 300 to 380 between the inner pair (280 and 400).
constexpr int kPanelWidth = 4 * kCircle + 3 * 40 + 80; // circles, gaps, the "X" between the inner pair
constexpr int kPanelTop = 100;

const char kInstructions[] = "Four circles are shown. Two of them show a text.\n"
                             "If the texts are in the outer circles, hold Ctrl and press the Right arrow.\n"
                             "If they are in the inner circles, hold Alt and press the Left arrow.\n"
                             "If a red X appears, try to stop your response.\n"
                             "Press Start to begin.";
} // namespace

class Tstopsignalform::Presenter final : public kit::FormPresenter<stopsignal::Presenter> {
  public:
    Presenter(Tstopsignalform &form) : FormPresenter(form), f_(form) {}
    void showFixation(bool on) override { f_.FixL->setVisible(on); }
    void showCue(const QString &text) override { showText(f_.cueL, text); }
    // Only the pair named by outer gets text; the other pair keeps what it held, and hideStimuli
    // clears all four after each response.
    void showStimuli(bool outer, const QString &left, const QString &right) override {
        kit::setPlainText(outer ? f_.outerLeftL : f_.innerLeftL, left);
        kit::setPlainText(outer ? f_.outerRightL : f_.innerRightL, right);
    }
    void hideStimuli() override {
        for (QLabel *l : {f_.outerLeftL, f_.innerLeftL, f_.innerRightL, f_.outerRightL})
            l->clear();
        f_.stopL->hide();
    }
    void showStopSignal() override { f_.stopL->show(); }
    void showHint(const QString &text) override { showText(f_.hintL, text); }
    void showFeedback(const QString &text) override { showText(f_.feedbackL, text); }
    void trialLine(const QString &line) override {
        f_.logMemo->appendPlainText(line);
        FormPresenter::trialLine(line);
    }
    // nostart_ makes TaskKey ignore keys until the next TaskBegun.
    void finished() override {
        f_.instMemo->show();
        f_.stimPanel->hide();
        f_.nostart_ = true;
        FormPresenter::finished();
    }

  private:
    // An empty text both clears and hides the label, so showCue(QString()) removes the cue box.
    static void showText(QLabel *label, const QString &text) {
        kit::setPlainText(label, text);
        label->setVisible(!text.isEmpty());
    }
    Tstopsignalform &f_;
};

Tstopsignalform::Tstopsignalform(QWidget *parent)
    : TaskForm(QStringLiteral("stopsignalform"), QStringLiteral("Stop Signal"), parent),
      presenter_(std::make_unique<Presenter>(*this)) {
    resize(1024, 768);
    setStyleSheet(QStringLiteral("Tstopsignalform { background: white; }"));
    // Every label is bold Arial at a pixel size, centred and in plain text, so trial texts are
    // never read as rich text.
    const auto label = [](QWidget *owner, const char *name, int w, int h, int pixels) {
        auto *l = new QLabel(owner);
        l->setObjectName(QLatin1String(name));
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(pixels);
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignCenter);
        l->setTextFormat(Qt::PlainText);
        l->resize(w, h);
        return l;
    };
    instMemo = new QPlainTextEdit(this);
    instMemo->setObjectName(QStringLiteral("instMemo"));
    instMemo->setReadOnly(true);
    instMemo->resize(560, 160);
    instMemo->setPlainText(QString::fromUtf8(kInstructions));
    startbtn = new QPushButton(QStringLiteral("Start"), this);
    startbtn->setObjectName(QStringLiteral("startbtn"));
    startbtn->resize(100, 30);

    stimPanel = new QWidget(this);
    stimPanel->setObjectName(QStringLiteral("stimPanel"));
    stimPanel->resize(kPanelWidth, kCircle + 100);
    // A radius of half the 120 px side turns each bordered square label into a circle.
    const QString circle = QStringLiteral("border: 3px solid black; border-radius: %1px;").arg(kCircle / 2);
    const struct {
        QLabel **slot;
        const char *name;
        int x;
    } circles[] = {{&outerLeftL, "outerLeftL", 0},
                   {&innerLeftL, "innerLeftL", kCircle + 40},
                   {&innerRightL, "innerRightL", 2 * kCircle + 160},
                   {&outerRightL, "outerRightL", 3 * kCircle + 200}};
    for (const auto &c : circles) {
        *c.slot = label(stimPanel, c.name, kCircle, kCircle, 20);
        (*c.slot)->setStyleSheet(circle);
        (*c.slot)->move(c.x, 0);
    }
    stopL = label(stimPanel, "stopL", 80, kCircle, 48);
    stopL->setText(QStringLiteral("X"));
    stopL->setStyleSheet(QStringLiteral("color: red;"));
    // x 300 puts the X between the inner left circle, which ends at 280, and the inner right one
    // at 400.
    stopL->move(2 * kCircle + 60, 0);
    stopL->hide();
    hintL = label(stimPanel, "hintL", kPanelWidth, 30, 16);
    hintL->move(0, kCircle + 20);
    stimPanel->hide();

    FixL = label(this, "FixL", 80, 50, 28);
    FixL->setText(QStringLiteral("+"));
    FixL->hide();
    cueL = label(this, "cueL", 400, 50, 28);
    cueL->hide();
    feedbackL = label(this, "feedbackL", 700, 30, 14);
    feedbackL->hide();
    logMemo = new QPlainTextEdit(this);
    logMemo->setObjectName(QStringLiteral("logMemo"));
    logMemo->setReadOnly(true);
    // The log, the error box and the DAC buttons never take focus, so the keys keep reaching the
    // form during a run.
    logMemo->setFocusPolicy(Qt::NoFocus);
    logMemo->resize(800, 90);
    errorMemo = new QPlainTextEdit(this);
    errorMemo->setObjectName(QStringLiteral("errorMemo"));
    errorMemo->setReadOnly(true);
    errorMemo->setFocusPolicy(Qt::NoFocus);
    // Above the stimulus panel, so a device error never covers a circle.
    errorMemo->setGeometry(10, 10, 300, kPanelTop - 20);
    errorMemo->hide();
    DACOnbtn = new QPushButton(QStringLiteral("DAC On"), this);
    DACOnbtn->setObjectName(QStringLiteral("DACOnbtn"));
    DACoffbtn = new QPushButton(QStringLiteral("DAC off"), this);
    DACoffbtn->setObjectName(QStringLiteral("DACoffbtn"));
    for (QPushButton *b : {DACOnbtn, DACoffbtn})
        b->setFocusPolicy(Qt::NoFocus);
    connect(startbtn, &QPushButton::clicked, this, &Tstopsignalform::startbtnClick);
    connect(DACOnbtn, &QPushButton::clicked, this, &Tstopsignalform::DACOnbtnClick);
    connect(DACoffbtn, &QPushButton::clicked, this, &Tstopsignalform::DACoffbtnClick);
}

Tstopsignalform::~Tstopsignalform() = default;

// Positions are worked out here from the current size, not in the constructor; at the 1024 px
// default w is 512 and the panel starts at 172.
void Tstopsignalform::FormShow() {
    nostart_ = true;
    // Clearing both masks means no key held before the form showed counts toward a response.
    held_ = heldArrows_ = 0;
    const int w = width() / 2, h = height() / 2;
    stimPanel->move(w - kPanelWidth / 2, kPanelTop);
    instMemo->move(w - instMemo->width() / 2, h - 120);
    startbtn->move(w - 50, h + 60);
    FixL->move(w - 40, h - 25);
    cueL->move(w - 200, h - 25);
    feedbackL->move(w - 350, height() - 140);
    logMemo->move(w - 400, height() - 100);
    DACOnbtn->move(width() - 200, 10);
    DACoffbtn->move(width() - 100, 10);
    instMemo->show();
    startbtn->show();
    stimPanel->hide();
    FixL->hide();
    cueL->hide();
}

void Tstopsignalform::startbtnClick() {
    // The definition is checked against stopsignal::spec(); markers is false for this task.
    startRun({.spec = stopsignal::spec(), .markers = false}, engine_, *presenter_);
}

void Tstopsignalform::TaskBegun() {
    nostart_ = false;
    instMemo->hide();
    startbtn->hide();
    // Clears any texts and the X left from a previous run before the panel is shown.
    presenter_->hideStimuli();
    hintL->clear();
    stimPanel->show();
    DACOnbtnClick(); // the analogue output goes to 3 V and stays there
}

void Tstopsignalform::DACOnbtnClick() {
    ErrorHandler(stopsignal::setDac(stopsignal::kDacVolts));
}

void Tstopsignalform::DACoffbtnClick() {
    ErrorHandler(stopsignal::setDac(0));
}

void Tstopsignalform::ErrorHandler(const QStringList &report) {
    // An empty report changes nothing; otherwise the box appears and the lines are appended, so it
    // keeps every earlier report.
    if (report.isEmpty()) return;
    errorMemo->show();
    for (const QString &line : report)
        errorMemo->appendPlainText(line);
}

void Tstopsignalform::TaskKeyChange(const kit::KeyPress &event, bool down) {
    unsigned arrow = 0;
    if (event.key == Qt::Key_Left) arrow = stopsignal::kLeft;
    if (event.key == Qt::Key_Right) arrow = stopsignal::kRight;
    // A release that is only auto-repeat keeps the arrow held; a real release clears it.
    if (down)
        heldArrows_ |= arrow;
    else if (!event.autoRepeat)
        heldArrows_ &= ~arrow;
    const Qt::KeyboardModifiers mods = event.modifiers;
    unsigned held = heldArrows_;
    // The modifier flags may not yet include Ctrl or Alt on the press of that key itself, so the
    // pressed key counts as well.
    if (mods.testFlag(Qt::ControlModifier) || (down && event.key == Qt::Key_Control))
        held |= stopsignal::kCtrl;
    if (mods.testFlag(Qt::AltModifier) || (down && event.key == Qt::Key_Alt)) held |= stopsignal::kAlt;
    // Shift or Meta sets kOtherModifier, which makes classify match no rule.
    if (mods & (Qt::ShiftModifier | Qt::MetaModifier)) held |= stopsignal::kOtherModifier;
    // held_ is rebuilt on each event from the arrow mask and the current modifiers, so a released
    // Ctrl drops out at once.
    held_ = held;
}

bool Tstopsignalform::TaskKey(const kit::KeyPress &key) {
    (void)key; // the keys held, tracked above, decide the response
    // Once a run is going this returns true for every key, whether or not the engine used the held
    // keys.
    if (nostart_ || !engine_ || !engine_->running()) return false;
    engine_->key(held_);
    return true;
}
