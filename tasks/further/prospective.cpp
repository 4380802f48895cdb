/*
 * Connects a syllable-count combo box, a "Target ?" button and form-level keys to a
 * prospective::Engine, through a private Presenter that writes words and result lines into the
 * form's widgets. FormShow puts up the instructions with only Setup visible. Setup fills the
 * engine's working list and shows it. Start hides the lists and shuffles the order. From then on
 * each choice in the combo box records the shown word and brings the next one. Any key or the
 * Target button marks the shown word, and keys also turn the background cyan while they are held.
 */
#include "tasks/further/prospective.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace vesk;

namespace {
// Built-in instructions, shown only when the task definition's "inst" text is empty after
// trimming.
const char kInstructions[] =
    "Words appear one at a time. Count the syllables of each word and choose the count in the list; "
    "the next word then appears.\n"
    "If the word is threat-related or a piece of furniture, press any key or \"Target ?\" before "
    "choosing the count.";
} // namespace

// Adapts the engine's callbacks to the form's widgets; it holds a reference to the form, which
// owns it through presenter_.
class TProspective::Presenter final : public prospective::Presenter {
  public:
    explicit Presenter(TProspective &form) : f_(form) {}
    void showWord(const QString &text) override { kit::setPlainText(f_.wordL, text); }
    void addResult(const QString &line) override { f_.resultsList->addItem(line); }
    // Disabling the combo box stops any further choices reaching the engine once every word is
    // answered, and the results list becomes visible for the first time in the run.
    void done() override {
        f_.wordL->clear();
        f_.countCB->setEnabled(false);
        f_.TargetB->hide();
        f_.resultsList->show();
        f_.resultsLabel->show();
        f_.CloseB->show();
    }

  private:
    TProspective &f_;
};

// presenter_ is declared before engine_, so it is built first and destroyed last, which keeps the
// engine's reference to it valid for the engine's whole life.
TProspective::TProspective(QWidget *parent)
    : TaskForm(QStringLiteral("Prospective"), QStringLiteral("Prospective"), parent),
      presenter_(std::make_unique<Presenter>(*this)),
      engine_(std::make_unique<prospective::Engine>(*presenter_)) {
    resize(1024, 768);
    setColour(QColor(Qt::white));
    instMemo = new QPlainTextEdit(this);
    instMemo->setObjectName(QStringLiteral("instMemo"));
    instMemo->setReadOnly(true);
    instMemo->setGeometry(40, 40, 560, 120);
    wordL = new QLabel(QStringLiteral("Choose any number to beign"), this);
    wordL->setObjectName(QStringLiteral("wordL"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(32);
    f.setBold(true);
    wordL->setFont(f);
    wordL->setTextFormat(Qt::PlainText);
    wordL->setAlignment(Qt::AlignCenter);
    wordL->setGeometry(252, 300, 520, 60); // centred on the count box, clear of the results list
    countCB = new QComboBox(this);
    countCB->setObjectName(QStringLiteral("countCB"));
    countCB->setPlaceholderText(QStringLiteral("Syllables(?)"));
    for (int n = 0; n < prospective::kCountItems; ++n)
        countCB->addItem(QString::number(n));
    // With no current item the placeholder shows, and picking "0" still fires activated, so the
    // very first choice always reaches the engine.
    countCB->setCurrentIndex(-1);
    countCB->setGeometry(442, 400, 140, 30);
    // Each button is 120 by 32 pixels, with its top-left corner at the given x and y.
    const auto button = [this](const char *name, const QString &caption, int x, int y) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, y, 120, 32);
        return b;
    };
    SetupB = button("SetupB", QStringLiteral("Setup"), 640, 60);
    StartB = button("StartB", QStringLiteral("Start"), 640, 100);
    TargetB = button("TargetB", QStringLiteral("Target ?"), 452, 460);
    CloseB = button("CloseB", QStringLiteral("Close"), 452, 700);
    workingLabel = new QLabel(QStringLiteral("Words"), this);
    workingLabel->setGeometry(40, 180, 200, 20);
    resultsLabel = new QLabel(QStringLiteral("Results"), this);
    resultsLabel->setGeometry(780, 180, 200, 20);
    workingList = new QListWidget(this);
    workingList->setObjectName(QStringLiteral("workingList"));
    workingList->setGeometry(40, 200, 160, 480);
    resultsList = new QListWidget(this);
    resultsList->setObjectName(QStringLiteral("resultsList"));
    resultsList->setGeometry(780, 200, 200, 480);
    // Without focus these controls cannot take keys or focus away from the count box, so keys keep
    // reaching TaskKey and the combo box.
    for (QWidget *w :
         std::initializer_list<QWidget *>{workingList, resultsList, TargetB, CloseB, SetupB, StartB})
        w->setFocusPolicy(Qt::NoFocus);
    connect(SetupB, &QPushButton::clicked, this, &TProspective::SetupBClick);
    connect(StartB, &QPushButton::clicked, this, &TProspective::StartBClick);
    connect(TargetB, &QPushButton::clicked, this, &TProspective::TargetBClick);
    connect(CloseB, &QPushButton::clicked, this, &QWidget::close);
    // Every choice counts, the same count as the word before included.
    connect(countCB, &QComboBox::activated, this, &TProspective::countCBChange);
}

TProspective::~TProspective() = default;

void TProspective::setColour(const QColor &c) {
    colour_ = c;
    setStyleSheet(QStringLiteral("TProspective { background: %1; }").arg(c.name()));
}

// Runs each time the form is shown: it restores the pre-Setup layout, so a new Setup is needed
// before another run.
void TProspective::FormShow() {
    const QString inst = kit::TaskDefinition::current().text(QStringLiteral("inst")).trimmed();
    instMemo->setPlainText(inst.isEmpty() ? QString::fromUtf8(kInstructions) : inst);
    for (QWidget *w : std::initializer_list<QWidget *>{instMemo, SetupB, workingList, resultsList,
                                                       workingLabel, resultsLabel})
        w->show();
    for (QWidget *w : std::initializer_list<QWidget *>{StartB, TargetB, countCB, CloseB})
        w->hide();
    // Keys recorded before the form was hidden would otherwise keep the cyan background from ever
    // being restored.
    keysDown_.clear();
    setColour(QColor(Qt::white));
}

// Until Start fills the order, engine choose returns false, so choices made between Setup and
// Start do nothing.
void TProspective::SetupBClick() {
    engine_->setup();
    workingList->clear();
    workingList->addItems(engine_->working());
    resultsList->clear();
    wordL->setText(QStringLiteral("Choose any number to beign"));
    countCB->setCurrentIndex(-1);
    countCB->setEnabled(true);
    StartB->show();
    SetupB->hide();
}

// No word appears yet: the first choice after Start records nothing and shows the first word of
// the shuffled order.
void TProspective::StartBClick() {
    for (QWidget *w : std::initializer_list<QWidget *>{instMemo, workingList, resultsList, workingLabel,
                                                       resultsLabel, StartB})
        w->hide();
    countCB->show();
    TargetB->show();
    engine_->start();
    // TaskKey lets keys through, so with focus here they can also move the count.
    countCB->setFocus();
}

void TProspective::countCBChange(int index) {
    engine_->choose(index);
}

void TProspective::TargetBClick() {
    engine_->signalTarget();
}

// Any key marks the shown word as a target. The colour is saved only when the first key goes down,
// so overlapping presses restore the original colour rather than cyan.
bool TProspective::TaskKey(const kit::KeyPress &key) {
    engine_->signalTarget();
    if (keysDown_.isEmpty()) heldColour_ = colour_;
    keysDown_.insert(key.key);
    setColour(QColor(Qt::cyan));
    return false; // the focused control still gets the key
}

void TProspective::TaskKeyChange(const kit::KeyPress &key, bool down) {
    // Auto-repeat sends releases while the key is still held: only the real one counts.
    if (down || key.autoRepeat || !keysDown_.remove(key.key)) return;
    // The background comes back only when the last held key is released; releases of keys that
    // were never recorded are ignored.
    if (keysDown_.isEmpty()) setColour(heldColour_);
}
