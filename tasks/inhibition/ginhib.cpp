/*
 * Builds the word-pair form and links it to ginhib::Engine. The nested Presenter shows the
 * fixation, the first and second words and the two reaction-time readouts. It also raises warning
 * boxes and writes the final results to the lessons form. The form passes keys to the engine only
 * while a run is going. FormShow lays out the widgets around the centre, loads the instructions
 * and drops any previous engine. StartBClick starts a run without markers.
 */
#include "tasks/inhibition/ginhib.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "curriculum/lessons.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace vesk;

class TGinhib::Presenter final : public kit::FormPresenter<ginhib::Presenter> {
  public:
    Presenter(TGinhib &form) : FormPresenter(form), f_(form) {}
    void showFixation(bool on) override { f_.FixL->setVisible(on); }
    void showFirstWord(const QString &text) override { show(f_.firstWordL, text); }
    void showSecondWord(const QString &text) override { show(f_.secondWordL, text); }
    // The cycle-counter time shows with two decimals and the tick-count time as a whole number.
    void showTimes(double cycleMs, int64_t tickMs) override {
        f_.cycleTimeEdit->setText(QString::number(cycleMs, 'f', 2));
        f_.tickTimeEdit->setText(QString::number(tickMs));
    }
    void attention(const QString &text) override {
        ui::messageBox(&f_, QMessageBox::Warning, QStringLiteral("Attention!"), text);
    }
    // Skipped when lessons is null. Otherwise accuracy and mean time go into its labels with two
    // decimals each.
    void results(double accuracyPercent, double meanRtMs) override {
        if (!lessons) return;
        lessons->AccuracyL->setText(QString::number(accuracyPercent, 'f', 2));
        lessons->MeanRTL->setText(QString::number(meanRtMs, 'f', 2));
    }

  private:
    // An empty text also hides the label, so clearing a word removes it from the screen.
    static void show(QLabel *label, const QString &text) {
        kit::setPlainText(label, text);
        label->setVisible(!text.isEmpty());
    }
    TGinhib &f_;
};

TGinhib::TGinhib(QWidget *parent)
    : TaskForm(QStringLiteral("Ginhib"), QStringLiteral("Ginhib"), parent),
      presenter_(std::make_unique<Presenter>(*this)) {
    resize(1024, 768);
    setStyleSheet(QStringLiteral("TGinhib { background: white; }"));
    // Each word label is created hidden, centred, 28-pixel bold and plain text, so words from the
    // definition are never read as markup.
    const auto wordLabel = [this](const char *name, int width) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(28);
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignCenter);
        l->setTextFormat(Qt::PlainText);
        l->resize(width, 50);
        l->hide();
        return l;
    };
    instMemo = new QPlainTextEdit(this);
    instMemo->setObjectName(QStringLiteral("instMemo"));
    instMemo->setReadOnly(true);
    instMemo->resize(360, 260);
    StartB = new QPushButton(QStringLiteral("Start"), this);
    StartB->setObjectName(QStringLiteral("StartB"));
    StartB->resize(100, 30);
    FixL = wordLabel("FixL", 80);
    FixL->setText(QStringLiteral("+"));
    firstWordL = wordLabel("firstWordL", 280);
    secondWordL = wordLabel("secondWordL", 240);
    legendL = new QLabel(QStringLiteral("Related (1) or Unrelated (3)"), this);
    legendL->setObjectName(QStringLiteral("legendL"));
    legendL->setAlignment(Qt::AlignCenter);
    legendL->resize(280, 30);
    cycleTimeEdit = new QLineEdit(this);
    cycleTimeEdit->setObjectName(QStringLiteral("cycleTimeEdit"));
    cycleTimeEdit->setReadOnly(true);
    // The readouts take no focus, so key presses reach the form and not the edits.
    cycleTimeEdit->setFocusPolicy(Qt::NoFocus);
    cycleTimeEdit->resize(80, 24);
    tickTimeEdit = new QLineEdit(this);
    tickTimeEdit->setObjectName(QStringLiteral("tickTimeEdit"));
    tickTimeEdit->setReadOnly(true);
    tickTimeEdit->setFocusPolicy(Qt::NoFocus);
    tickTimeEdit->resize(80, 24);
    connect(StartB, &QPushButton::clicked, this, &TGinhib::StartBClick);
}

TGinhib::~TGinhib() = default;

void TGinhib::FormShow() {
    // Example: at 1024 by 768 the centre is 512, 384, so the first word sits at x 372, y 359.
    const int w = width() / 2, h = height() / 2;
    instMemo->move(w - 180, h - 200);
    StartB->move(w - 50, h + 80);
    FixL->move(w - 40, h - 25);
    firstWordL->move(w - 140, h - 25);
    secondWordL->move(w - 120, h - 25);
    legendL->move(w - 140, h + 120);
    cycleTimeEdit->move(10, height() - 70);
    tickTimeEdit->move(10, height() - 40);
    instMemo->setPlainText(kit::TaskDefinition::current().text(QStringLiteral("inst")));
    instMemo->show();
    StartB->show();
    FixL->hide();
    firstWordL->hide();
    secondWordL->hide();
    engine_.reset(); // keys before Start do nothing
}

void TGinhib::StartBClick() {
    // The run uses this task's spec and sends no markers.
    startRun({.spec = ginhib::spec(), .markers = false}, engine_, *presenter_);
}

void TGinhib::TaskBegun() {
    instMemo->hide();
    StartB->hide();
}

bool TGinhib::TaskKey(const kit::KeyPress &key) {
    // Keys go to the engine only while it runs. Every key then counts as handled, and the engine
    // answers unexpected keys with a warning.
    if (!engine_ || !engine_->running()) return false;
    engine_->key(key);
    return true;
}
