/*
 * Qt form for negative priming. A single centred label on a black background shows the letter
 * strings, "+++" and a red "ERROR". Start hands the spec, the engine slot and the presenter to
 * startRun. Keys go to the engine's key(). Leaving the form calls finish, so a run cut short still
 * reports its results.
 */
#include "tasks/further/negprime.h"

#include "app/forms.h"
#include "curriculum/lessons.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace vesk;

class Tnegprime::Presenter final : public kit::FormPresenter<negp::Presenter> {
  public:
    explicit Presenter(Tnegprime &form) : FormPresenter(form), f_(form) {}
    void showText(const QString &text, bool error) override {
        // Normal text is white to show on the black background; errors are red.
        f_.DisplayL->setStyleSheet(error ? QStringLiteral("color: red;") : QStringLiteral("color: white;"));
        kit::setPlainText(f_.DisplayL, text);
        f_.DisplayL->setVisible(!text.isEmpty());
    }
    void hubResults(const QString &meanRt, const QString &accuracy) override {
        if (!lessons) return;
        lessons->MeanRTL->setText(meanRt);
        lessons->AccuracyL->setText(accuracy);
    }

  private:
    Tnegprime &f_;
};

Tnegprime::Tnegprime(QWidget *parent)
    : TaskForm(QStringLiteral("negprime"), QStringLiteral("negprime"), parent),
      presenter_(std::make_unique<Presenter>(*this)) {
    resize(1024, 768);
    setStyleSheet(QStringLiteral("Tnegprime { background: black; }"));
    // Needed so the style sheet's background is painted on this QWidget subclass.
    setAttribute(Qt::WA_StyledBackground, true);
    instmemo = new QPlainTextEdit(this);
    instmemo->setObjectName(QStringLiteral("instmemo"));
    instmemo->setReadOnly(true);
    instmemo->setFocusPolicy(Qt::NoFocus); // keys belong to the task
    instmemo->resize(600, 300);
    StartB = new QPushButton(QStringLiteral("Start"), this);
    StartB->setObjectName(QStringLiteral("StartB"));
    DisplayL = new QLabel(this);
    DisplayL->setObjectName(QStringLiteral("DisplayL"));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(48);
    DisplayL->setFont(font);
    DisplayL->setAlignment(Qt::AlignCenter);
    DisplayL->setTextFormat(Qt::PlainText);
    DisplayL->hide();
    connect(StartB, &QPushButton::clicked, this, &Tnegprime::startExper);
}

Tnegprime::~Tnegprime() = default;

void Tnegprime::FormShow() {
    const int cx = width() / 2, cy = height() / 2;
    instmemo->move(cx - instmemo->width() / 2, cy - instmemo->height() / 2 - 60);
    StartB->move(cx - StartB->width() / 2, cy + instmemo->height() / 2);
    // The label spans the full width at 80 px high, so centred text of any length stays centred on
    // the form.
    DisplayL->setGeometry(0, cy - 40, width(), 80);
    instmemo->setPlainText(kit::TaskDefinition::current().text(QStringLiteral("inst")));
    instmemo->show();
    StartB->show();
    DisplayL->hide();
}

void Tnegprime::startExper() {
    startRun({.spec = negp::spec(), .markers = false}, engine_, *presenter_);
}

void Tnegprime::TaskBegun() {
    instmemo->hide();
    StartB->hide();
    // Focus goes to the form so key presses reach the task rather than the Start button.
    setFocus();
}

bool Tnegprime::TaskKey(const kit::KeyPress &key) {
    // Without an engine the key is reported unhandled.
    return engine_ && engine_->key(key);
}

void Tnegprime::TaskLeft() {
    if (engine_) engine_->finish();
}
