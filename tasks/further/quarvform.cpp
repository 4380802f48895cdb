/*
 * Builds the quarv form: an instruction memo, Start, a "+" fixation label, the response button and
 * four read-only letter boxes. Its Presenter maps the engine's calls onto these widgets. Start
 * checks the definition through startRun and creates a fresh engine centred on the form. Space
 * goes to ready, presses on the response button go to respond, and leaving the form drops the
 * engine.
 */
#include "tasks/further/quarvform.h"

#include "app/dialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace vesk;

class Tquarvform::Presenter final : public kit::FormPresenter<quarv::Presenter> {
  public:
    explicit Presenter(Tquarvform &form) : FormPresenter(form), f_(form) {}
    void showFixation(bool on) override { f_.FixL->setVisible(on); }
    void showResponse(bool on) override { f_.QuarvB->setVisible(on); }
    void placeBoxes(const std::array<QPoint, 4> &corners) override {
        for (size_t i = 0; i < 4; ++i)
            f_.Box[i]->move(corners[i]);
    }
    // Hiding also empties each box, so no letter from an earlier trial shows when the boxes
    // reappear.
    void showBoxes(bool on, const std::array<QString, 4> &texts) override {
        for (size_t i = 0; i < 4; ++i) {
            f_.Box[i]->setText(on ? texts[i] : QString());
            f_.Box[i]->setVisible(on);
        }
    }
    // The button pressed is not used; respond runs the trial again after this returns.
    void reminder(const QString &text) override {
        ui::MessageDlg(text, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel);
    }

  private:
    Tquarvform &f_;
};

Tquarvform::Tquarvform(QWidget *parent)
    : TaskForm(QStringLiteral("quarvform"), QStringLiteral("Quarv"), parent),
      presenter_(std::make_unique<Presenter>(*this)) {
    resize(1024, 768);
    setStyleSheet(QStringLiteral("Tquarvform { background: white; }"));
    instMemo = new QPlainTextEdit(this);
    instMemo->setObjectName(QStringLiteral("instMemo"));
    instMemo->setReadOnly(true);
    instMemo->resize(600, 260);
    StartB = new QPushButton(QStringLiteral("Start"), this);
    StartB->setObjectName(QStringLiteral("StartB"));
    FixL = new QLabel(QStringLiteral("+"), this);
    FixL->setObjectName(QStringLiteral("FixL"));
    FixL->setFont(QFont(QStringLiteral("Arial"), 24, QFont::Bold));
    FixL->adjustSize();
    FixL->hide();
    QuarvB = new QPushButton(QStringLiteral("One (left)    or    Two (right)"), this);
    QuarvB->setObjectName(QStringLiteral("QuarvB"));
    QuarvB->resize(300, 40);
    QuarvB->hide();
    QFont boxFont(QStringLiteral("Tahoma"));
    boxFont.setPixelSize(24);
    // The boxes cannot take focus, so Space reaches the form-level key handler. Each is a kBoxSize
    // square whose top-left corner placeBoxes moves.
    for (size_t i = 0; i < 4; ++i) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("Box%1").arg(i + 1));
        box->setReadOnly(true);
        box->setFrame(false);
        box->setFocusPolicy(Qt::NoFocus);
        box->setAlignment(Qt::AlignCenter);
        box->setFont(boxFont);
        box->setTextMargins(0, 0, 0, 0);
        box->setStyleSheet(
            QStringLiteral("QLineEdit { background: rgb(192, 192, 192); border: none; padding: 0; }"));
        box->resize(quarv::kBoxSize, quarv::kBoxSize);
        box->hide();
        Box[i] = box;
    }
    connect(StartB, &QPushButton::clicked, this, &Tquarvform::StartBClick);
}

Tquarvform::~Tquarvform() = default;

void Tquarvform::FormShow() {
    // Positions depend on the current size, so they are computed at show time. The fixation is
    // centred on a box-sized square whose top-left corner is the figure centre.
    const int cx = width() / 2, cy = height() / 2;
    instMemo->move(cx - instMemo->width() / 2, cy - instMemo->height() / 2 - 40);
    StartB->move(cx - StartB->width() / 2, cy + instMemo->height() / 2);
    QuarvB->move(cx - QuarvB->width() / 2, cy + 60);
    FixL->move(quarv::figureCentre(width(), height()) +
               QPoint(quarv::kBoxSize / 2 - FixL->width() / 2, quarv::kBoxSize / 2 - FixL->height() / 2));
    // Dropping any earlier engine means Space and presses do nothing until Start.
    engine_.reset();
    instMemo->setPlainText(kit::TaskDefinition::current().text(QStringLiteral("inst")));
    instMemo->show();
    StartB->show();
    QuarvB->hide();
    FixL->hide();
    presenter_->showBoxes(false, {});
}

void Tquarvform::StartBClick() {
    // A new engine for each run, with its centre taken from the form's size at Start.
    startRun({.spec = quarv::spec(), .markers = false}, [this](const kit::Checked &def) {
        instMemo->hide();
        StartB->hide();
        engine_ = std::make_unique<quarv::Engine>(*presenter_, kit::Stamp::from(run().context()),
                                                  quarv::figureCentre(width(), height()));
        engine_->start(def);
    });
}

bool Tquarvform::TaskKey(const kit::KeyPress &key) {
    // Only a fresh Space press is passed on, and it is taken only when the engine shows letters,
    // so every other key goes on to other handlers.
    if (key.key != Qt::Key_Space || key.autoRepeat) return false;
    return engine_ && engine_->ready();
}

void Tquarvform::QuarvBMouseDown(kit::MouseButton button) {
    if (!engine_) return;
    engine_->respond(button);
    // When the run has ended, the memo and Start come back for another run.
    if (!engine_->running()) {
        // Ready for the next run when the hub shows the form again.
        instMemo->show();
        StartB->show();
    }
}

bool Tquarvform::TaskMouse(QWidget *target, kit::MouseButton button) {
    // Only presses on the response button go to the engine, and those are consumed.
    if (target != QuarvB) return false;
    QuarvBMouseDown(button);
    return true;
}

// With no engine, later Space presses and button presses are ignored until Start creates a new
// one.
void Tquarvform::TaskLeft() {
    engine_.reset();
}
