/*
 * Qt form for the lexical decision. It builds an instruction memo, a Start button, a fixation
 * cross, a word label and a single response button, and its Presenter turns the engine's requests
 * into label and button state. Start hands the spec, the engine slot and the presenter to
 * startRun. TaskBegun swaps the instructions for the response button. Mouse presses on that button
 * reach the engine only while it is enabled, and the engine enables it around each response
 * window.
 */
#include "tasks/further/lexdecform.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace vesk;

class TlexdecForm::Presenter final : public kit::FormPresenter<lexdec::Presenter> {
  public:
    Presenter(TlexdecForm &form) : FormPresenter(form), f_(form) {}
    void showFixation(bool on) override { f_.FixL->setVisible(on); }
    void showWord(const QString &text) override {
        kit::setPlainText(f_.wordl, text);
        f_.wordl->adjustSize();
        // The label is sized to the text before centring. For example, on a 1024 px wide form a
        // 200 px label lands at x = 412.
        f_.wordl->move((f_.width() - f_.wordl->width()) / 2, f_.height() / 2 - f_.wordl->height() / 2);
        // Empty text hides the label, so showWord(QString()) gives the blank screen between prime
        // and target.
        f_.wordl->setVisible(!text.isEmpty());
    }
    void enableResponse(bool on) override { f_.LEXBTN->setEnabled(on); }

  private:
    TlexdecForm &f_;
};

TlexdecForm::TlexdecForm(QWidget *parent)
    : TaskForm(QStringLiteral("lexdecform"), QStringLiteral("Lexical Decision"), parent),
      presenter_(std::make_unique<Presenter>(*this)) {
    resize(1024, 768);
    setStyleSheet(QStringLiteral("TlexdecForm { background: white; }"));
    instMemo = new QPlainTextEdit(this);
    instMemo->setObjectName(QStringLiteral("instMemo"));
    instMemo->setReadOnly(true);
    instMemo->resize(600, 300);
    StartB = new QPushButton(QStringLiteral("Start"), this);
    StartB->setObjectName(QStringLiteral("StartB"));
    FixL = new QLabel(QStringLiteral("+"), this);
    FixL->setObjectName(QStringLiteral("FixL"));
    FixL->setFont(QFont(QStringLiteral("Arial"), 24, QFont::Bold));
    FixL->adjustSize();
    FixL->hide();
    wordl = new QLabel(this);
    wordl->setObjectName(QStringLiteral("wordl"));
    QFont wf(QStringLiteral("Arial"));
    wf.setPixelSize(16);
    wf.setBold(true);
    wordl->setFont(wf);
    // Plain text format, so words from the definition are never read as rich text.
    wordl->setTextFormat(Qt::PlainText);
    wordl->hide();
    LEXBTN = new QPushButton(QStringLiteral("Word (Left)                 Non-word (Right)"), this);
    LEXBTN->setObjectName(QStringLiteral("LEXBTN"));
    LEXBTN->resize(360, 40);
    LEXBTN->setEnabled(false);
    // Stays hidden until TaskBegun shows it, and disabled until the engine enables it once a
    // target is on screen.
    LEXBTN->hide();
    connect(StartB, &QPushButton::clicked, this, &TlexdecForm::startExper);
}

TlexdecForm::~TlexdecForm() = default;

// Positions depend on the current size, so layout is done on show. At 1024 x 768 the memo sits at
// (212, 174) and Start at y = 534.
void TlexdecForm::FormShow() {
    const int cx = width() / 2, cy = height() / 2;
    instMemo->move(cx - instMemo->width() / 2, cy - instMemo->height() / 2 - 60);
    StartB->move(cx - StartB->width() / 2, cy + instMemo->height() / 2);
    LEXBTN->move(cx - LEXBTN->width() / 2, height() - 140);
    FixL->move(cx - FixL->width() / 2, cy - FixL->height() / 2);
    instMemo->setPlainText(kit::TaskDefinition::current().text(QStringLiteral("inst")));
    instMemo->show();
    StartB->show();
    LEXBTN->hide();
    wordl->hide();
    FixL->hide();
}

void TlexdecForm::startExper() {
    startRun({.spec = lexdec::spec(), .markers = false}, engine_, *presenter_);
}

void TlexdecForm::TaskBegun() {
    instMemo->hide();
    StartB->hide();
    LEXBTN->setEnabled(false);
    LEXBTN->show();
}

void TlexdecForm::LEXBTNMouseDown(kit::MouseButton button) {
    // engine_ is null before a run, and the button is disabled outside the response window, so
    // presses during the fixation or prime waits never reach the engine.
    if (engine_ && LEXBTN->isEnabled()) engine_->press(button);
}

bool TlexdecForm::TaskMouse(QWidget *target, kit::MouseButton button) {
    // Claims only presses on LEXBTN. Any other target returns false and is left to the task form.
    if (target != LEXBTN) return false;
    LEXBTNMouseDown(button);
    return true;
}
