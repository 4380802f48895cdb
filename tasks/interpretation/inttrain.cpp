/*
 * Provides the Inttrain form: it builds the widgets, places them with inttrain::layoutFor, and
 * hands each run to an inttrain::Engine through startRun. The nested Presenter is the engine's
 * only view of the form: it turns display calls into label texts and sends results to the lessons
 * form. StartBClick takes the current task definition and, for idiographic runs, replaces the
 * trial list with the participant's stored sentences. The entry panel lets a participant load or
 * type sentences, which are checked against sentenceSpec and saved for them.
 */
#include "tasks/interpretation/inttrain.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/settings.h"
#include "curriculum/hublogic.h"
#include "curriculum/lessons.h"
#include "data/dbform.h"
#include "tasks/interpretation/inttrainsentences.h"

#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace vesk;

namespace {

// The question label and Edit3 use the shorter kQuestionHeight; the other displays use
// kDisplayHeight.
constexpr int kDisplayWidth = 900;
constexpr int kDisplayHeight = 120;
constexpr int kQuestionHeight = 60;
constexpr int kPanelHeight = 300;
constexpr int kPanelWidth = 640;
const QString kInitialInstructions = QStringLiteral("This is the instuction for Inttrain");

// Every display starts hidden, plain text, word-wrapped and unable to take focus, in Arial at the
// given pixel size.
QLabel *display(QWidget *parent, const char *name, int pixelSize) {
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setFocusPolicy(Qt::NoFocus);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixelSize);
    l->setFont(f);
    l->hide();
    return l;
}

// Empty text clears the label and hides it; any other text shows it.
void setShown(QLabel *label, const QString &text) {
    kit::setPlainText(label, text);
    label->setVisible(!text.isEmpty());
}

// True only for text that parses as the number 1 after trimming: "1" and " 1.0 " pass, while "yes"
// and "" do not.
bool isOne(const QString &text) {
    bool ok = false;
    return text.trimmed().toDouble(&ok) == 1.0 && ok;
}

} // namespace

// Turns each engine call into changes on the form's widgets; it keeps a reference to the form that
// owns it.
class TInttrain::Presenter final : public kit::FormPresenter<inttrain::Presenter> {
  public:
    explicit Presenter(TInttrain &form) : FormPresenter(form), f_(form) {}
    void showCross(bool on) override { f_.FixL->setVisible(on); }
    void showFirst(const QString &text) override { setShown(f_.Edit1, text); }
    void showSecond(const QString &text) override { setShown(f_.Edit2, text); }
    void showQuestion(inttrain::QuestionBox box, const QString &text) override {
        // The Edit3 box takes the second display's place; any other box value uses the label
        // beside the first display.
        setShown(box == inttrain::QuestionBox::Edit3 ? f_.Edit3 : f_.question, text);
    }
    void showHint(const QString &text) override { setShown(f_.Edit5, text); }
    void lastLine(const QString &line) override { kit::setPlainText(f_.Edit4, line); }
    void feedback(const QString &caption, const QString &text) override {
        ui::messageBox(&f_, QMessageBox::Information, caption, text);
    }
    void results(const QString &accuracy, const QString &meanRt) override {
        // With no lessons form, the results are not shown anywhere.
        if (!lessons) return;
        kit::setPlainText(lessons->AccuracyL, accuracy);
        kit::setPlainText(lessons->MeanRTL, meanRt);
    }

  private:
    TInttrain &f_;
};

TInttrain::TInttrain(QWidget *parent)
    : TaskForm(QStringLiteral("Inttrain"), QStringLiteral("Inttrain"), parent),
      presenter_(std::make_unique<Presenter>(*this)) {
    // The starting size only; layOut places the widgets again on every resize and in FormShow.
    resize(1024, 768);
    setStyleSheet(QStringLiteral("TInttrain { background: silver; }"));
    setAutoFillBackground(true);
    // The silver background is set twice, by the style sheet and by the palette's window colour.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);

    // Placeholder text until FormShow loads the definition's "inst" text.
    Memo1 = new QPlainTextEdit(kInitialInstructions, this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->resize(600, 300);
    StartB = new QPushButton(QStringLiteral("Start"), this);
    StartB->setObjectName(QStringLiteral("StartB"));
    StartB->resize(100, 32);
    FixL = display(this, "FixL", 32);
    FixL->setText(QStringLiteral("+"));
    FixL->resize(40, 40);
    Edit1 = display(this, "Edit1", 22);
    Edit2 = display(this, "Edit2", 22);
    Edit3 = display(this, "Edit3", 22);
    question = display(this, "question", 22);
    Edit5 = display(this, "Edit5", 16);
    Edit4 = display(this, "Edit4", 12);
    // All four labels get the display size first; question and Edit3 are then cut to
    // kQuestionHeight.
    for (QLabel *l : {Edit1, Edit2, Edit3, question})
        l->resize(kDisplayWidth, kDisplayHeight);
    question->resize(kDisplayWidth, kQuestionHeight);
    Edit3->resize(kDisplayWidth, kQuestionHeight);
    Edit5->resize(kDisplayWidth, 30);

    impPanel = new QWidget(this);
    impPanel->setObjectName(QStringLiteral("impPanel"));
    impPanel->resize(kPanelWidth, kPanelHeight);
    auto *panelLayout = new QVBoxLayout(impPanel);
    impPages = new QTabWidget(impPanel);
    impPages->setObjectName(QStringLiteral("impPages"));
    // Created without a parent; addTab places it inside impPages.
    impMemo = new QPlainTextEdit(QStringLiteral("Enter sentences here"));
    impMemo->setObjectName(QStringLiteral("impMemo"));
    impPages->addTab(impMemo, QStringLiteral("Imp Sentences"));
    panelLayout->addWidget(impPages);
    wordsbtnG = new QGroupBox(impPanel);
    wordsbtnG->setObjectName(QStringLiteral("wordsbtnG"));
    auto *buttons = new QHBoxLayout(wordsbtnG);
    wordsbtnGItems0 = new QPushButton(QStringLiteral("Open imp sentence file"), wordsbtnG);
    wordsbtnGItems0->setObjectName(QStringLiteral("wordsbtnGItems0"));
    wordsbtnGItems1 = new QPushButton(QStringLiteral("Save"), wordsbtnG);
    wordsbtnGItems1->setObjectName(QStringLiteral("wordsbtnGItems1"));
    buttons->addWidget(wordsbtnGItems0);
    buttons->addWidget(wordsbtnGItems1);
    panelLayout->addWidget(wordsbtnG);
    // Stays hidden until FormShow finds that the launch asked for word entry.
    impPanel->hide();

    connect(StartB, &QPushButton::clicked, this, &TInttrain::StartBClick);
    connect(wordsbtnGItems0, &QPushButton::clicked, this, &TInttrain::wordsbtnGItems0Click);
    connect(wordsbtnGItems1, &QPushButton::clicked, this, &TInttrain::wordsbtnGItems1Click);
}

TInttrain::~TInttrain() = default;

void TInttrain::layOut() {
    // Edit1's size stands for all three displays, which share one position.
    const inttrain::Layout l = inttrain::layoutFor(
        size(), {Memo1->size(), StartB->size(), FixL->size(), Edit1->size(), question->size()});
    Memo1->move(l.memo);
    StartB->move(l.start);
    FixL->move(l.cross);
    // Edit1, Edit2 and Edit3 sit on the same spot; the engine empties one before it fills another
    // there.
    for (QLabel *d : {Edit1, Edit2, Edit3})
        d->move(l.display);
    question->move(l.question);
    // The hint goes 10 pixels below the question, but is pulled up so it stays inside the form's
    // bottom edge.
    Edit5->move(l.question.x(),
                std::min(l.question.y() + question->height() + 10, height() - Edit5->height()));
    // The panel is capped at 640×300 and sits at the bottom left; on a form shorter than 300
    // pixels it starts at the top.
    impPanel->resize(std::min(kPanelWidth, width()), std::min(kPanelHeight, height()));
    impPanel->move(0, std::max(0, height() - kPanelHeight));
}

void TInttrain::resizeEvent(QResizeEvent *event) {
    TaskForm::resizeEvent(event);
    layOut();
}

void TInttrain::FormShow() {
    enterFullScreen();
    layOut();
    // Clears the copy of the last trial line left from an earlier run.
    kit::setPlainText(Edit4, QString());
    Memo1->setPlainText(kit::TaskDefinition::current().text(QStringLiteral("inst")));
    Memo1->show();
    StartB->show();
    for (QLabel *l : {FixL, Edit1, Edit2, Edit3, question, Edit5})
        l->hide();
    const hub::LaunchRequest &launch = hub::lastLaunch();
    // The entry panel appears only when the last hub launch was this form with word entry on.
    impPanel->setVisible(launch.form == QLatin1String("Inttrain") && launch.wordEntry);
}

void TInttrain::StartBClick() {
    // A press while a run is going is ignored.
    if (engine_ && engine_->running()) return;
    kit::TaskDefinition definition = kit::TaskDefinition::current();
    QString column = QStringLiteral("trials");
    // When "idiographic" is 1, the trials come from the participant's stored sentences, put under
    // the column "imp" instead of "trials".
    if (isOne(definition.text(QStringLiteral("idiographic")))) {
        // The participant's own sentences, from their row.
        const inttrain::SentencesResult own =
            inttrain::readSentences(*DBform->ABSDatabase1, db::RunContext::current());
        if (!own.ok) {
            // A failure with no error text stays silent; in both cases no run starts.
            if (!own.error.isEmpty()) ui::ShowMessage(own.error);
            return;
        }
        column = QStringLiteral("imp");
        definition.set(column, own.text);
    }
    // spec(column) makes the check read the trial list from whichever column was chosen.
    startRun({.spec = inttrain::spec(column), .definition = definition}, engine_, *presenter_);
}

void TInttrain::TaskBegun() {
    Memo1->hide();
    StartB->hide();
    // The instructions, the Start button and the entry panel all leave the screen once the run
    // begins.
    impPanel->hide();
}

void TInttrain::TaskLeft() {
    // Stops the engine so no further trials are shown after the form is left.
    if (engine_) engine_->stop();
}

void TInttrain::FormKeyDown(const kit::KeyPress &key) {
    if (engine_) engine_->key(key);
}

bool TInttrain::TaskKey(const kit::KeyPress &key) {
    // Keys are claimed only while a run is active; otherwise false leaves them unhandled here.
    if (!engine_ || !engine_->running()) return false;
    FormKeyDown(key);
    return true;
}

void TInttrain::wordsbtnGItems0Click() {
    const QString path = ui::openFileName(this, QStringLiteral("Open imp sentence file"), homeDir(),
                                          QStringLiteral("Text files (*.txt);;All files (*)"));
    // A cancelled dialog gives an empty path and changes nothing.
    if (path.isEmpty()) return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ui::ShowMessage(QStringLiteral("The file \"%1\" could not be read.").arg(path));
        return;
    }
    // The file is read as UTF-8 and replaces everything in the memo.
    impMemo->setPlainText(QString::fromUtf8(f.readAll()));
}

void TInttrain::wordsbtnGItems1Click() {
    // The same normalized text is both checked and saved, so only sentences that passed are
    // stored.
    const QString text = inttrain::normalizedSentences(impMemo->toPlainText());
    const kit::TaskDefinition current = kit::TaskDefinition::current();
    // Checks the text as the "imp" column of a definition with the current name, using the same
    // line rules a run applies.
    const kit::Checked checked = kit::check(
        kit::TaskDefinition(current.name(), {{QStringLiteral("imp"), text}}), inttrain::sentenceSpec());
    if (!checked.ok()) {
        kit::showTaskMessage(*this, checked.message);
        return;
    }
    const inttrain::SentencesResult saved =
        inttrain::saveSentences(*DBform->ABSDatabase1, db::RunContext::current(), text);
    if (!saved.ok) {
        if (!saved.error.isEmpty()) ui::ShowMessage(saved.error);
        return;
    }
    // The panel hides only after a successful save, so a failed save leaves the text there to
    // edit.
    impPanel->hide();
}
