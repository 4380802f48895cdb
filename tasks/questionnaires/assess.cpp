/*
 * Builds the questionnaire form from the static page table in assessitems: one tab per page, and
 * for each item a label plus a radio group whose ids are the choice indexes. FormShow clears every
 * answer, rebuilds the tabs, loads the session text, picks the first page by whether the program
 * is staged, and begins a TaskRun with eeg 0. Continue buttons only switch tabs. Either Done
 * button saves one vidrate row, finishes the run, may advance the participant's stage and hands
 * over to Thanks. Closing without saving abandons the run and hands over to Thanks.
 */
#include "tasks/questionnaires/assess.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "curriculum/lessons.h"
#include "curriculum/signin.h"
#include "curriculum/thanks.h"
#include "data/dbform.h"
#include "tasks/kit/taskform.h"
#include "tasks/questionnaires/assessitems.h"

#include <QButtonGroup>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace vesk;
namespace ai = vesk::assessitems;

TAssess::TAssess(QWidget *parent) : VForm(QStringLiteral("Assess"), QStringLiteral("Assess"), parent) {
    resize(1000, 760);
    auto *layout = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    // ToolButton1 and ToolButton3 are created hidden and left out of the layout; only the Font
    // button shows, though ToolButton1 still gets a click handler below.
    ToolButton1 = new QToolButton(this);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));
    ToolButton1->hide();
    ToolButton2 = new QToolButton(this);
    ToolButton2->setObjectName(QStringLiteral("ToolButton2"));
    ToolButton2->setText(QStringLiteral("Font"));
    ToolButton3 = new QToolButton(this);
    ToolButton3->setObjectName(QStringLiteral("ToolButton3"));
    ToolButton3->hide();
    tools->addWidget(ToolButton2);
    tools->addStretch();
    layout->addLayout(tools);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);

    // Tabs, instructions and groups are filled in ai::pages() order, so groups[p][i] matches
    // pages()[p].items[i]; saveAnswers and answersToColumns rely on that pairing.
    for (const ai::Page &p : ai::pages()) {
        auto *tab = new QWidget;
        // The tab's objectName is the page name; page() and FormShow's findChild look tabs up by
        // it.
        tab->setObjectName(p.name);
        auto *v = new QVBoxLayout(tab);
        auto *inst = new QPlainTextEdit(p.instruction, tab);
        inst->setReadOnly(true);
        inst->setMaximumHeight(70);
        v->addWidget(inst);
        instructions.push_back(inst);
        auto *scroll = new QScrollArea(tab);
        scroll->setWidgetResizable(true);
        auto *rows = new QWidget;
        auto *grid = new QGridLayout(rows);
        std::vector<QButtonGroup *> pageGroups;
        for (size_t i = 0; i < p.items.size(); ++i) {
            auto *text = new QLabel(rows);
            kit::setPlainText(text, p.items[i].text);
            text->setWordWrap(true);
            grid->addWidget(text, int(i), 0);
            // Button id c is the 0-based choice index, and that index is what gets saved as the
            // answer.
            auto *g = new QButtonGroup(rows);
            // Every item on a page gets the page's full choice list, in grid columns 1 onward
            // beside the label in column 0.
            for (int c = 0; c < p.choices.size(); ++c) {
                auto *b = new QRadioButton(p.choices[c], rows);
                g->addButton(b, c);
                grid->addWidget(b, int(i), c + 1);
            }
            pageGroups.push_back(g);
        }
        groups.push_back(pageGroups);
        scroll->setWidget(rows);
        v->addWidget(scroll);
        // Pages marked Done get a "Done" button; all others get "Continue".
        auto *button = new QPushButton(
            p.next == ai::Page::Next::Done ? QStringLiteral("Done") : QStringLiteral("Continue"), tab);
        v->addWidget(button, 0, Qt::AlignRight);
        PageControl1->addTab(tab, p.name);
        // The six buttons are picked out by page name, so each of these names must appear in
        // pages(); otherwise the pointer is never assigned before it is used below.
        if (p.name == QLatin1String("PSWQ")) continuebtn = button;
        if (p.name == QLatin1String("PANAS")) donebtn = button;
        if (p.name == QLatin1String("SCARED")) continue2btn = button;
        if (p.name == QLatin1String("URICA")) continue3btn = button;
        if (p.name == QLatin1String("URICA2")) continue4btn = button;
        if (p.name == QLatin1String("COMPUTER USE")) donebtn2 = button;
    }
    continuebtn->setObjectName(QStringLiteral("continuebtn"));
    continue2btn->setObjectName(QStringLiteral("continue2btn"));
    continue3btn->setObjectName(QStringLiteral("continue3btn"));
    continue4btn->setObjectName(QStringLiteral("continue4btn"));
    donebtn->setObjectName(QStringLiteral("donebtn"));
    donebtn2->setObjectName(QStringLiteral("donebtn2"));

    // OLDASSESS is not one of pages(), so FormShow never adds it as a tab; it only holds the
    // session text memo.
    OLDASSESS = new QWidget;
    OLDASSESS->setObjectName(QStringLiteral("OLDASSESS"));
    auto *ov = new QVBoxLayout(OLDASSESS);
    sassMemo = new QPlainTextEdit(OLDASSESS);
    sassMemo->setReadOnly(true);
    ov->addWidget(sassMemo);

    connect(continuebtn, &QPushButton::clicked, this, &TAssess::continuebtnClick);
    connect(continue2btn, &QPushButton::clicked, this, &TAssess::continue2btnClick);
    connect(continue3btn, &QPushButton::clicked, this, &TAssess::continue3btnClick);
    connect(continue4btn, &QPushButton::clicked, this, &TAssess::continue4btnClick);
    // Both Done buttons run the same save and hand-over.
    connect(donebtn, &QPushButton::clicked, this, &TAssess::donebtnClick);
    connect(donebtn2, &QPushButton::clicked, this, &TAssess::donebtnClick);
    connect(ToolButton1, &QToolButton::clicked, this, &TAssess::ToolButton1Click);
    connect(ToolButton2, &QToolButton::clicked, this, &TAssess::ToolButton2Click);
}

TAssess::~TAssess() = default;

// Searches only the tabs currently in the tab widget, so a removed tab yields nullptr.
QWidget *TAssess::page(const QString &name) const {
    for (int i = 0; i < PageControl1->count(); ++i)
        if (PageControl1->widget(i)->objectName() == name) return PageControl1->widget(i);
    return nullptr;
}

void TAssess::showPage(const QString &name) {
    // An unknown or removed page name leaves the current tab unchanged.
    if (QWidget *w = page(name)) PageControl1->setCurrentWidget(w);
}

void TAssess::FormShow() {
    // Reset at each showing, so a new showing can hand over to Thanks on close until answers are
    // saved again.
    saved_ = false;
    shownAt_ = QDateTime::currentDateTime();
    for (auto &pageGroups : groups)
        for (QButtonGroup *g : pageGroups) {
            // Exclusivity is switched off while unchecking, because an exclusive QButtonGroup will
            // not let its checked button be unchecked.
            g->setExclusive(false);
            if (g->checkedButton()) g->checkedButton()->setChecked(false);
            g->setExclusive(true);
        }
    // Every tab in battery order; the session-text page stays hidden.
    while (PageControl1->count() > 0)
        PageControl1->removeTab(0);
    // removeTab only detaches tabs, so each page is still found again by name among the form's
    // descendants and re-added in table order.
    for (const ai::Page &p : ai::pages())
        PageControl1->addTab(findChild<QWidget *>(p.name), p.name);
    sassMemo->clear();
    // The session text is the "sass" field of the first VESK row whose sid begins with the current
    // session number; a failed open or no match leaves the memo empty.
    if (DBform && lessons) {
        db::Dataset content;
        content.setDatabase(DBform->ABSDatabase1);
        content.setTableName(QStringLiteral("VESK"));
        if (content.tryOpen() &&
            content.locate(QStringLiteral("sid"), QString::number(lessons->cusession), db::Match::Prefix))
            sassMemo->setPlainText(content.fieldByName(QStringLiteral("sass")).asString());
    }
    // Staged programs drop PSWQ and PANAS and start at SCARED, while other programs start at PSWQ;
    // without lessons the program counts as 0.
    if (ai::staged(lessons ? lessons->program() : 0)) {
        for (const char *hidden : {"PSWQ", "PANAS"})
            PageControl1->removeTab(PageControl1->indexOf(page(QString::fromLatin1(hidden))));
        showPage(QStringLiteral("SCARED"));
    } else {
        showPage(QStringLiteral("PSWQ"));
    }
    // A fresh TaskRun is created at each showing. If its row cannot be stored, run_ stays empty
    // and the form works without a run row.
    run_ = std::make_unique<kit::TaskRun>();
    if (!run_->begin(0)) run_.reset();
}

void TAssess::continuebtnClick() {
    showPage(QStringLiteral("PANAS"));
}
void TAssess::continue2btnClick() {
    showPage(QStringLiteral("URICA"));
}
void TAssess::continue3btnClick() {
    showPage(QStringLiteral("URICA2"));
}
void TAssess::continue4btnClick() {
    showPage(QStringLiteral("COMPUTER USE"));
}

bool TAssess::saveAnswers() {
    if (!DBform) return false;
    std::vector<std::vector<int>> answers;
    for (const auto &pageGroups : groups) {
        std::vector<int> a;
        // An unchecked item stores ai::kUnanswered instead of a choice index.
        for (QButtonGroup *g : pageGroups)
            a.push_back(g->checkedId() >= 0 ? g->checkedId() : ai::kUnanswered);
        answers.push_back(a);
    }
    const db::RunContext who = db::RunContext::current();
    int stage = 0;
    // The stage comes from "assessord" on the regs row only when the participant is located;
    // otherwise 0 is saved.
    const bool located = lessons && lessons->locateParticipant();
    if (located) stage = int(DBform->ABSTable7->fieldByName(QStringLiteral("assessord")).asInteger());

    db::Dataset vidrate;
    vidrate.setDatabase(DBform->ABSDatabase1);
    vidrate.setTableName(QStringLiteral("vidrate"));
    // A failed open, insert or post returns false before the run is finished, so donebtnClick
    // leaves saved_ false and the form open.
    if (!vidrate.open() || !vidrate.insert()) return false;
    vidrate.fieldByName(QStringLiteral("sid")).setValue(who.sid);
    vidrate.fieldByName(QStringLiteral("sida")).setString(who.sida);
    vidrate.fieldByName(QStringLiteral("session")).setInteger(who.session);
    vidrate.fieldByName(QStringLiteral("tdate")).setDateTime(shownAt_);
    vidrate.fieldByName(QStringLiteral("veskver")).setValue(who.veskver);
    vidrate.fieldByName(QStringLiteral("progt")).setInteger(lessons ? lessons->program() : 0);
    // Each item's value is written to every column the page table lists for it.
    for (const ai::Saved &s : ai::answersToColumns(answers))
        vidrate.fieldByName(s.column).setInteger(s.value);
    // The stage read before saving goes into its own vfq column of the same row.
    vidrate.fieldByName(QStringLiteral("vfq%1").arg(ai::kStageColumn)).setInteger(stage);
    vidrate.fieldByName(QStringLiteral("edate")).setDateTime(QDateTime::currentDateTime());
    if (!vidrate.post()) return false;
    // The run row gets its "edate" only after the answers row is posted.
    if (run_) run_->finish();
    // Only staged programs advance the participant's stage, and only when the participant was
    // located.
    if (located && ai::staged(lessons->program())) advanceStage(stage);
    return true;
}

void TAssess::advanceStage(int stage) {
    // Written only to the signed-in participant's row, located again just before.
    if (!lessons->locateParticipant()) return;
    db::Dataset &regs = *DBform->ABSTable7; // "regs", on the located row
    // nextStage steps a stage below kLastStage up by one; at kLastStage, or when negative, it
    // stays as it is.
    regs.fieldByName(QStringLiteral("assessord")).setInteger(ai::nextStage(stage));
    regs.post();
}

void TAssess::donebtnClick() {
    if (!saveAnswers()) return;
    saved_ = true;
    // Resetting run_ before handOver leaves FormClose nothing to abandon, and saved_ stops it
    // handing over to Thanks a second time.
    run_.reset();
    handOver(Thanks);
}

void TAssess::ToolButton1Click() {
    // Finishes the run without saving any answers, then returns to lessons instead of Thanks.
    if (run_) run_->finish();
    run_.reset();
    saved_ = true;
    handOver(lessons);
}

void TAssess::ToolButton2Click() {
    // instructions.front() needs at least one page in the table.
    QFontDialog dialog(instructions.front()->font(), this);
    ui::Request r;
    r.kind = ui::Kind::Custom;
    r.title = QStringLiteral("Font");
    if (ui::execDialog(dialog, r) != QDialog::Accepted) return;
    const QFont f = dialog.selectedFont();
    // The chosen font goes only to the session text and the instruction memos; item labels and
    // choices keep their font.
    sassMemo->setFont(f);
    for (QPlainTextEdit *m : instructions)
        m->setFont(f);
}

void TAssess::FormClose() {
    // Leaving without "Done" saves no answers; the run row keeps an empty "edate".
    if (run_) run_->abandon();
    run_.reset();
    // Without a save, Thanks still follows; after Done or ToolButton1, the hand-over they made
    // stands.
    if (!saved_) handOver(Thanks);
}
