/*
 * Builds the attentional blink screen and connects it to vesk::blink::Engine. The nested Presenter
 * carries the engine's requests onto the widgets: word text and colour, the fixation cross, the
 * ready button and the two question boxes. StartBClick hands the definition check, including the
 * stream check, to startRun, which fills engine_. After that the ready button and the four radio
 * buttons forward to the engine, and each handler does nothing while engine_ is empty. FormShow
 * lays everything out around the centre and drops any previous engine.
 */
#include "tasks/further/blinkform.h"

#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace vesk;

namespace {
// Clears a choice without its click handler running again.
void clearChoice(std::initializer_list<QRadioButton *> buttons) {
    // A checked auto-exclusive radio button cannot be unchecked, so exclusivity is lifted for the
    // reset and then restored. setChecked emits toggled but not clicked, and the answer
    // connections listen to clicked.
    for (QRadioButton *b : buttons) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}
} // namespace

class TBlinkForm::Presenter final : public kit::FormPresenter<blink::Presenter> {
  public:
    Presenter(TBlinkForm &form) : FormPresenter(form), f_(form) {}
    void showWord(const QString &text, blink::Colour colour) override {
        // Any colour but Red draws black.
        f_.wordL->setStyleSheet(colour == blink::Colour::Red ? QStringLiteral("color: red;")
                                                             : QStringLiteral("color: black;"));
        kit::setPlainText(f_.wordL, text);
    }
    void showFixation(bool on) override { f_.FixL->setVisible(on); }
    void showReady(bool on) override { f_.ReadyB->setVisible(on); }
    void askThreat(bool on) override { ask(f_.threatGroup, {f_.threatRB, f_.furnitureRB}, on); }
    void askWater(bool on) override { ask(f_.waterGroup, {f_.yesRB, f_.noRB}, on); }

  private:
    // Clearing on both show and hide means each question opens with neither choice marked, so an
    // earlier stream's answer cannot carry over.
    static void ask(QGroupBox *group, std::initializer_list<QRadioButton *> buttons, bool on) {
        clearChoice(buttons);
        group->setVisible(on);
    }
    TBlinkForm &f_;
};

TBlinkForm::TBlinkForm(QWidget *parent)
    : TaskForm(QStringLiteral("BlinkForm"), QStringLiteral("BlinkForm"), parent),
      presenter_(std::make_unique<Presenter>(*this)) {
    resize(1024, 768);
    setStyleSheet(QStringLiteral("TBlinkForm { background: white; }"));
    instMemo = new QPlainTextEdit(this);
    instMemo->setObjectName(QStringLiteral("instMemo"));
    instMemo->setReadOnly(true);
    instMemo->resize(560, 260);
    StartB = new QPushButton(QStringLiteral("Start"), this);
    StartB->setObjectName(QStringLiteral("StartB"));
    StartB->resize(100, 30);
    ReadyB = new QPushButton(QStringLiteral("Press when ready"), this);
    ReadyB->setObjectName(QStringLiteral("ReadyB"));
    ReadyB->resize(200, 40);
    ReadyB->hide();
    // One 32-pixel bold Arial font serves both the cross and the stream words.
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(32);
    f.setBold(true);
    FixL = new QLabel(QStringLiteral("+"), this);
    FixL->setObjectName(QStringLiteral("FixL"));
    FixL->setFont(f);
    FixL->setAlignment(Qt::AlignCenter);
    FixL->resize(60, 60);
    FixL->hide();
    wordL = new QLabel(this);
    wordL->setObjectName(QStringLiteral("wordL"));
    wordL->setFont(f);
    // Plain text keeps a red word taken from the definition from being read as markup.
    wordL->setTextFormat(Qt::PlainText);
    wordL->setAlignment(Qt::AlignCenter);
    wordL->resize(400, 60);
    // Builds one hidden question box and hands its two buttons back through the reference
    // parameters.
    const auto question = [this](const char *name, const QString &title, const QString &a, const QString &b,
                                 QRadioButton *&first, QRadioButton *&second) {
        auto *g = new QGroupBox(title, this);
        g->setObjectName(QLatin1String(name));
        g->resize(420, 110);
        // Sized to their text: a radio button answers clicks on its circle and text only.
        first = new QRadioButton(a, g);
        first->move(20, 35);
        first->adjustSize();
        second = new QRadioButton(b, g);
        second->move(20, 70);
        second->adjustSize();
        g->hide();
        return g;
    };
    threatGroup = question("threatGroup", QStringLiteral("Was the red word threat-related or a furniture?"),
                           QStringLiteral("Threat"), QStringLiteral("Furniture"), threatRB, furnitureRB);
    waterGroup = question("waterGroup", QStringLiteral("Did the word water appear?"), QStringLiteral("Yes"),
                          QStringLiteral("No"), yesRB, noRB);
    connect(StartB, &QPushButton::clicked, this, &TBlinkForm::StartBClick);
    connect(ReadyB, &QPushButton::clicked, this, &TBlinkForm::ReadyBClick);
    // Clicks only: clearing a choice in code fires no answer.
    connect(threatRB, &QRadioButton::clicked, this, [this] { threatGroupClick(0); });
    connect(furnitureRB, &QRadioButton::clicked, this, [this] { threatGroupClick(1); });
    connect(yesRB, &QRadioButton::clicked, this, [this] { waterGroupClick(0); });
    connect(noRB, &QRadioButton::clicked, this, [this] { waterGroupClick(1); });
}

TBlinkForm::~TBlinkForm() = default;

void TBlinkForm::FormShow() {
    const int cx = width() / 2, cy = height() / 2;
    // Everything is centred on the form: the instructions sit a little above the middle with Start
    // under them, and the cross and word sit on the centre.
    instMemo->move(cx - instMemo->width() / 2, cy - instMemo->height() / 2 - 40);
    StartB->move(cx - StartB->width() / 2, cy + instMemo->height() / 2);
    ReadyB->move(cx - ReadyB->width() / 2, cy + 120);
    FixL->move(cx - FixL->width() / 2, cy - FixL->height() / 2);
    wordL->move(cx - wordL->width() / 2, cy - wordL->height() / 2);
    // Both question boxes share one place below the word; the engine hides the threat box before
    // it shows the water box.
    threatGroup->move(cx - threatGroup->width() / 2, cy + 60);
    waterGroup->move(cx - waterGroup->width() / 2, cy + 60);
    instMemo->setPlainText(kit::TaskDefinition::current().text(QStringLiteral("inst")));
    instMemo->show();
    StartB->show();
    ReadyB->hide();
    FixL->hide();
    wordL->clear();
    threatGroup->hide();
    waterGroup->hide();
    // Without an engine, the ready and answer handlers do nothing until Start succeeds.
    engine_.reset();
}

void TBlinkForm::StartBClick() {
    blink::Streams streams;
    // Run by startRun as its extra check: an empty message accepts the definition and any text
    // rejects it, while the parsed streams stay in streams for the engine.
    const auto media = [&](const kit::Checked &def) {
        streams = blink::checkStreams(def);
        return streams.message;
    };
    // The streams are moved into the engine only once the check above has made them.
    startRun({.spec = blink::spec(), .markers = false, .more = media}, engine_, *presenter_,
             std::move(streams.streams));
}

// Once the run has begun, the instructions and the Start button give way to the stream display.
void TBlinkForm::TaskBegun() {
    instMemo->hide();
    StartB->hide();
}

void TBlinkForm::ReadyBClick() {
    if (engine_) engine_->ready();
}

void TBlinkForm::threatGroupClick(int index) {
    if (engine_) engine_->answerThreat(index);
}

void TBlinkForm::waterGroupClick(int index) {
    if (engine_) engine_->answerWater(index);
}
