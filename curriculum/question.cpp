/*
 * Runs the assessment page. On each show it reads and checks the question bank, builds a
 * QuestionWalk over its items and makes one new answer row in each of the three answer tables for
 * the current run. The radio buttons and the drop-down both report a choice position from 0.
 * QuestionWalk::answer turns that position into a column value and date stamps, which write puts
 * on those rows and posts. The walk decides what is shown next, and the page only mirrors it.
 * running_ gates every answer: it is set only after all rows are made, and it is cleared by finish
 * and FormClose, which also close the tables.
 */
#include "curriculum/question.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/kelpounit.h"
#include "app/session.h"
#include "curriculum/instform.h"
#include "curriculum/lessons.h"
#include "curriculum/thanks.h"
#include "data/dataset.h"
#include "data/dbform.h"
#include "data/runrecord.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace vesk;
using assessment::Block;

namespace {
const char *const kNoteText = "Please read the instructions  for the new questionnaire";
const char *const kStartTimeText = "Start Time:     ";
// The start time as the page shows it: minutes and seconds, for this label only.
const char *const kStartTimeFormat = "m:s";

// Makes a toolbar button with the given object name and caption, parented to the page, and appends
// it to the row.
QPushButton *toolButton(const char *name, const char *caption, QWidget *parent, QHBoxLayout *row) {
    auto *b = new QPushButton(QLatin1String(caption), parent);
    b->setObjectName(QLatin1String(name));
    row->addWidget(b);
    return b;
}
} // namespace

Tquestion::Tquestion(QWidget *parent)
    : VForm(QStringLiteral("question"), QStringLiteral("Assessment page"), parent),
      newq_(std::make_unique<db::Dataset>()) {
    // One dataset per answer block, indexed by the Block value, so answers(block), rows_ and
    // kBlockTables line up.
    for (auto &t : answers_)
        t = std::make_unique<db::Dataset>();
    resize(1000, 720);
    auto *layout = new QVBoxLayout(this);

    auto *toolbar = new QHBoxLayout();
    InstructionsB = toolButton("InstructionsB", "Instructions", this, toolbar);
    FontsB = toolButton("FontsB", "Change fonts", this, toolbar);
    PreviousB = toolButton("PreviousB", "Go to the previous question", this, toolbar);
    NextB = toolButton("NextB", "Go to the next question", this, toolbar);
    toolbar->addStretch();
    StartTimeL = new QLabel(this);
    StartTimeL->setObjectName(QStringLiteral("StartTimeL"));
    toolbar->addWidget(StartTimeL);
    layout->addLayout(toolbar);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    layout->addWidget(ProgressBar1);

    NoteL = new QLabel(QLatin1String(kNoteText), this);
    NoteL->setObjectName(QStringLiteral("NoteL"));
    NoteL->hide();
    layout->addWidget(NoteL);

    InstM = new QPlainTextEdit(this);
    InstM->setObjectName(QStringLiteral("InstM"));
    InstM->setReadOnly(true);
    layout->addWidget(InstM, 1);

    ItemL = new QLabel(this);
    ItemL->setObjectName(QStringLiteral("ItemL"));
    ItemL->setTextFormat(Qt::PlainText);
    ItemL->setWordWrap(true);
    layout->addWidget(ItemL);

    RadioGroup1 = new QGroupBox(QStringLiteral("Please select one"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    // The box gets an empty vertical layout here; loadChoices adds radio buttons to it later, as
    // many as the current item needs.
    new QVBoxLayout(RadioGroup1);
    // The button group is kept apart from the box so that each button can be added with its
    // position as its id.
    choices_ = new QButtonGroup(this);
    layout->addWidget(RadioGroup1, 1);

    ChoiceCB = new QComboBox(this);
    ChoiceCB->setObjectName(QStringLiteral("ChoiceCB"));
    ChoiceCB->hide();
    layout->addWidget(ChoiceCB);

    BeginB = new QPushButton(QStringLiteral("Press to Begin"), this);
    BeginB->setObjectName(QStringLiteral("BeginB"));
    layout->addWidget(BeginB, 0, Qt::AlignHCenter);

    connect(InstructionsB, &QPushButton::clicked, this, &Tquestion::InstructionsBClick);
    connect(FontsB, &QPushButton::clicked, this, &Tquestion::FontsBClick);
    connect(PreviousB, &QPushButton::clicked, this, &Tquestion::PreviousBClick);
    connect(NextB, &QPushButton::clicked, this, &Tquestion::NextBClick);
    connect(BeginB, &QPushButton::clicked, this, &Tquestion::BeginBClick);
    // The radio buttons (by id) and the drop-down (by row) both give the choice position from 0,
    // so both reach store with the same numbering.
    connect(choices_, &QButtonGroup::idClicked, this, &Tquestion::RadioGroup1Click);
    connect(ChoiceCB, &QComboBox::activated, this, &Tquestion::ChoiceCBChange);
}

Tquestion::~Tquestion() = default;

// Returns a button only when the index is inside the pool and the button is shown for the current
// item; pool buttons past the current choice count give nullptr.
QRadioButton *Tquestion::choiceButton(int index) const {
    if (index < 0 || index >= static_cast<int>(buttons_.size())) return nullptr;
    QRadioButton *b = buttons_[static_cast<size_t>(index)];
    return b->isVisibleTo(RadioGroup1) ? b : nullptr;
}

db::Dataset &Tquestion::answers(Block block) {
    return *answers_[static_cast<size_t>(block)];
}

// Every show starts a fresh run: running_ is cleared first so no answer is taken while the bank is
// read, and any tables still open are posted and closed.
void Tquestion::FormShow() {
    running_ = false;
    closeTables();
    ProgressBar1->setValue(0);
    NoteL->hide();
    ItemL->hide();
    RadioGroup1->hide();
    ChoiceCB->hide();
    BeginB->show();
    // zuthen is also written as the tdate of all three new answer rows.
    zuthen = session().now();
    StartTimeL->setText(QLatin1String(kStartTimeText) +
                        zuthen.time().toString(QLatin1String(kStartTimeFormat)));

    // The bank is checked before any answer row exists.
    if (DBform) newq_->setDatabase(DBform->ABSDatabase1);
    newq_->setTableName(QStringLiteral("newq"));
    const assessment::BankLoad bank = assessment::readBank(*newq_);
    // The walk keeps its own copy of the items, so the bank table is not held open during the run.
    newq_->close();
    // A refused bank leaves an empty walk and no answer rows, and running_ stays false, so Begin
    // and the choices do nothing until the queued call below returns to the hub.
    if (!bank.ok()) {
        ui::ShowMessage(bank.error);
        walk_ = {};
        // Back to the hub once the launch that is showing this page has finished.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (lessons) lessons->show();
                hide();
            },
            Qt::QueuedConnection);
        return;
    }
    // The progress range is kProgressStep times the number of runs of rows sharing a qid; e.g.
    // three such runs give 0 to 12.
    walk_ = assessment::QuestionWalk(bank.items);
    ProgressBar1->setRange(0, walk_.progressMaximum());
    ProgressBar1->setValue(walk_.progress());
    showItem();
    // The page takes answers only when all three answer rows were made and posted.
    running_ = openAnswerRows();
}

// Inserts and posts one row in each of items, items2 and items3 for the current participant and
// session, and keeps each row id in rows_ for write. Stops at the first failure; rows already
// posted stay.
bool Tquestion::openAnswerRows() {
    const db::RunContext context = db::RunContext::current();
    for (int b = 0; b < assessment::kBlocks; ++b) {
        db::Dataset &t = *answers_[static_cast<size_t>(b)];
        if (DBform) t.setDatabase(DBform->ABSDatabase1);
        t.setTableName(QLatin1String(assessment::kBlockTables[b]));
        if (!t.open() || !t.insert()) return false;
        t.fieldByName(QStringLiteral("sid")).setValue(context.sid);
        t.fieldByName(QStringLiteral("sida")).setString(context.sida);
        t.fieldByName(QStringLiteral("session")).setInteger(context.session);
        t.fieldByName(QStringLiteral("tdate")).setDateTime(zuthen);
        t.fieldByName(QStringLiteral("veskver")).setValue(context.veskver);
        if (!t.post()) return false;
        // write uses this id to bring the cursor back to the run's row whenever the dataset stands
        // elsewhere.
        rows_[static_cast<size_t>(b)] = t.rowId();
    }
    return true;
}

// Posts any edit still pending before each open answer table is closed, then closes the bank.
void Tquestion::closeTables() {
    for (auto &t : answers_)
        if (t->isOpen()) {
            if (t->isEditing()) t->post();
            t->close();
        }
    newq_->close();
}

// An empty walk, the state a refused bank leaves, shows nothing.
void Tquestion::showItem() {
    if (walk_.empty()) return;
    const assessment::BankItem &item = walk_.current();
    InstM->setPlainText(item.instructions);
    ItemL->setText(item.text);
    NoteL->setVisible(walk_.noteShown());
    ProgressBar1->setValue(walk_.progress());
    loadChoices();
}

// Radio buttons are pooled. The pool only grows, to the largest choice count seen, and buttons
// past the current item's count are blanked and hidden. E.g. an item with 5 choices followed by
// one with 3 leaves buttons 3 and 4 hidden.
void Tquestion::loadChoices() {
    const QStringList choices = walk_.empty() ? QStringList() : walk_.current().choices;
    while (buttons_.size() < static_cast<size_t>(choices.size())) {
        auto *b = new QRadioButton(RadioGroup1);
        b->setObjectName(QStringLiteral("Choice%1").arg(buttons_.size()));
        RadioGroup1->layout()->addWidget(b);
        // The id is the button's index, which is the choice position handed to store.
        choices_->addButton(b, static_cast<int>(buttons_.size()));
        buttons_.push_back(b);
    }
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const bool used = i < static_cast<size_t>(choices.size());
        buttons_[i]->setText(used ? choices[static_cast<int>(i)] : QString());
        buttons_[i]->setVisible(used);
    }
    // The drop-down is refilled in full for each item, in the same order as the buttons.
    ChoiceCB->clear();
    ChoiceCB->addItems(choices);
    clearSelection();
}

void Tquestion::clearSelection() {
    // An exclusive group will not let its checked button be unchecked, so exclusivity is switched
    // off while all buttons are cleared.
    choices_->setExclusive(false);
    for (QRadioButton *b : buttons_)
        b->setChecked(false);
    choices_->setExclusive(true);
    ChoiceCB->setCurrentIndex(-1);
}

// Each press either starts the walk on an offered item or only moves past items not offered. In
// the second case Begin stays shown and another press is needed.
void Tquestion::BeginBClick() {
    if (!running_) return;
    if (!walk_.begin()) {
        // No offered item is left at all, so the run ends as if the last answer had been given.
        if (walk_.finished()) return finish();
        showItem(); // moved on to the next offered item
        return;
    }
    BeginB->hide();
    RadioGroup1->show();
    ChoiceCB->show(); // the same choices as a drop-down, under the group
    ItemL->show();
    InstM->show();
    showItem();
    // A short pause so that a double press does not answer the first item.
    repaint();
    // zutimems pauses for kBeginWaitMs; clearSelection afterwards unchecks whatever the choices
    // show at the end of that pause.
    zutimems(assessment::kBeginWaitMs);
    clearSelection();
}

void Tquestion::RadioGroup1Click(int choice) {
    store(choice);
}

void Tquestion::ChoiceCBChange(int choice) {
    store(choice);
}

void Tquestion::store(int choice) {
    // Answers are ignored while Begin is still shown, and when the run has ended or never got its
    // rows.
    if (!running_ || BeginB->isVisible()) return;
    const assessment::AnswerStep step = walk_.answer(choice);
    write(step);
    // The walk has already moved on, so showItem shows the item the walk chose next.
    if (step.finished || walk_.finished()) return finish();
    showItem();
}

// Applies one step to the answer rows. The chosen value goes into its column, each date stamp gets
// the same now, and each block that was touched is posted. Returns true when nothing needed
// writing or every post succeeded.
bool Tquestion::write(const assessment::AnswerStep &step) {
    if (!step.store && step.stamps.empty()) return true;
    const QDateTime now = session().now();
    std::array<bool, assessment::kBlocks> touched{};
    // On a block's first use in this step the cursor is moved back to the row made in
    // openAnswerRows. Later uses in the same step reuse it, so a value and a stamp on one block
    // land in one edit.
    const auto onRow = [this, &touched](Block block) -> db::Dataset & {
        db::Dataset &t = answers(block);
        const size_t b = static_cast<size_t>(block);
        if (!touched[b] && t.rowId() != rows_[b]) t.gotoRowId(rows_[b]);
        touched[b] = true;
        return t;
    };
    if (step.store) onRow(step.store->block).fieldByName(step.store->column).setInteger(step.value);
    for (const assessment::DateStamp &s : step.stamps)
        onRow(s.block).fieldByName(QLatin1String(s.column)).setDateTime(now);
    bool ok = true;
    // post() is evaluated before && ok, so a failed block does not stop later blocks from being
    // posted.
    for (int b = 0; b < assessment::kBlocks; ++b)
        if (touched[static_cast<size_t>(b)] && answers_[static_cast<size_t>(b)]->isEditing())
            ok = answers_[static_cast<size_t>(b)]->post() && ok;
    return ok;
}

void Tquestion::finish() {
    // running_ makes finish run only once, even when both the step and the walk report the end.
    if (!running_) return;
    running_ = false;
    ProgressBar1->setValue(ProgressBar1->maximum());
    closeTables();
    handOver(Thanks);
}

void Tquestion::NextBClick() {
    // Next and Previous move between offered items without storing anything; at either end the
    // page stays as it is.
    if (walk_.next()) showItem();
}

void Tquestion::PreviousBClick() {
    if (walk_.previous()) showItem();
}

void Tquestion::InstructionsBClick() {
    if (INSTFORM) {
        INSTFORM->show();
        INSTFORM->raise();
    }
}

void Tquestion::FontsBClick() {
    QFontDialog dialog(ItemL->font(), this);
    ui::Request request;
    request.kind = ui::Kind::Custom;
    request.title = QStringLiteral("Change fonts");
    // A cancelled dialog changes no font.
    if (ui::execDialog(dialog, request) != QDialog::Accepted) return;
    const QFont chosen = dialog.currentFont();
    ItemL->setFont(chosen);
    RadioGroup1->setFont(chosen);
    // The chosen font goes to the item text, the choices and the instructions; the drop-down and
    // the note keep theirs.
    InstM->setFont(chosen);
}

void Tquestion::FormClose() {
    // Answers given so far stay stored; the rows keep an empty end date.
    running_ = false;
    // With running_ cleared no later answer is written; closeTables posts any pending edit before
    // the tables close.
    closeTables();
    if (INSTFORM) INSTFORM->hide();
    if (lessons) lessons->show();
}
