/*
 * Shows the current session's homework review text in a read-only 13-point memo. The text is the
 * "hwr" field of the content row that lessonrow::openContent finds for the hub's session and
 * programme. FormShow drops any loaded lesson file and refreshes the text each time the form
 * appears. An experimenter can load a row from a lesson file with Get Zuo, which unlocks the memo
 * only when a row is found; Post Zuo then stores the edited text under that row's sid and rebuilds
 * the view from the database. Without a lessons hub the session is taken as -1 and the programme
 * as 0.
 */
#include "curriculum/hwform.h"

#include "app/forms.h"
#include "curriculum/lessoncontent.h"
#include "curriculum/lessons.h"
#include "curriculum/lessontools.h"
#include "data/dataset.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

using namespace vesk;

THWForm::THWForm(QWidget *parent)
    : VForm(QStringLiteral("HWForm"), QStringLiteral("Home work review"), parent),
      content_(std::make_unique<db::Dataset>()) {
    resize(900, 650);
    auto *layout = new QVBoxLayout(this);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    BackA = ToolBar1->addAction(QStringLiteral("Back to lessons"));
    BackA->setObjectName(QStringLiteral("BackA"));
    FontA = ToolBar1->addAction(QStringLiteral("Change font"));
    FontA->setObjectName(QStringLiteral("FontA"));
    GetZuoA = ToolBar1->addAction(QStringLiteral("Get Zuo"));
    GetZuoA->setObjectName(QStringLiteral("GetZuoA"));
    PostZuoA = ToolBar1->addAction(QStringLiteral("Post Zuo"));
    PostZuoA->setObjectName(QStringLiteral("PostZuoA"));
    layout->addWidget(ToolBar1);
    HWMemo = new QPlainTextEdit(this);
    HWMemo->setObjectName(QStringLiteral("HWMemo"));
    HWMemo->setReadOnly(true);
    QFont f = HWMemo->font();
    f.setPointSize(13);
    HWMemo->setFont(f);
    layout->addWidget(HWMemo, 1);
    connect(BackA, &QAction::triggered, this, &THWForm::BackAClick);
    connect(FontA, &QAction::triggered, this, &THWForm::FontAClick);
    connect(GetZuoA, &QAction::triggered, this, &THWForm::GetZuoAClick);
    connect(PostZuoA, &QAction::triggered, this, &THWForm::PostZuoAClick);
}

THWForm::~THWForm() = default;

void THWForm::FormShow() {
    file_ = {};
    // Get Zuo and Post Zuo are shown only when lessontools::experimenterTools() is true; everyone
    // else can only read the text.
    GetZuoA->setVisible(lessontools::experimenterTools());
    PostZuoA->setVisible(lessontools::experimenterTools());
    showContent();
}

void THWForm::showContent() {
    const bool found = lessonrow::openContent(*content_, lessons ? lessons->cusession : -1,
                                              lessons ? lessons->program() : 0);
    // When no content row is found the memo is emptied, so the previous session's text does not
    // stay on screen.
    HWMemo->setPlainText(found ? content_->fieldByName(QStringLiteral("hwr")).asString() : QString());
    HWMemo->setReadOnly(true);
}

void THWForm::FontAClick() {
    lessontools::changeFont(this, HWMemo);
}

void THWForm::GetZuoAClick() {
    if (!lessontools::chooseLessonFile(this, QStringLiteral("Get zuo quiz file"), file_)) return;
    const int program = lessons ? lessons->program() : 0;
    const QVariantMap *row =
        file_.contentRow(lessonrow::contentSid(lessons ? lessons->cusession : -1, program), program * 10);
    fileSid_ = row ? row->value(QStringLiteral("sid")).toInt() : 0;
    HWMemo->setPlainText(row ? row->value(QStringLiteral("hwr")).toString() : QString());
    // The memo becomes editable only when a row was found, and that is what lets Post Zuo store
    // anything; with no row fileSid_ stays 0 and the memo stays locked.
    HWMemo->setReadOnly(!row);
}

void THWForm::PostZuoAClick() {
    // Posting needs both a chosen file and a memo unlocked by a found row, so a plain read-only
    // view is never stored.
    if (!file_.isOpen() || HWMemo->isReadOnly()) return;
    if (!lessontools::postContent(fileSid_, {{QStringLiteral("hwr"), HWMemo->toPlainText()}})) return;
    // If the post fails, the file and the edited text stay for another try; on success the file is
    // dropped and the view is rebuilt from the database.
    file_ = {};
    content_->close(); // read the stored row afresh
    showContent();
}

void THWForm::BackAClick() {
    handOver(lessons);
}

void THWForm::FormClose() {
    if (lessons && !lessons->isVisible()) lessons->show();
}
