#include "curriculum/hwform.h"

#include "app/forms.h"
#include "curriculum/lessoncontent.h"
#include "curriculum/lessons.h"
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
    layout->addWidget(ToolBar1);
    HWMemo = new QPlainTextEdit(this);
    HWMemo->setObjectName(QStringLiteral("HWMemo"));
    HWMemo->setReadOnly(true);
    QFont f = HWMemo->font();
    f.setPointSize(13);
    HWMemo->setFont(f);
    layout->addWidget(HWMemo, 1);
    connect(BackA, &QAction::triggered, this, &THWForm::BackAClick);
}

THWForm::~THWForm() = default;

void THWForm::FormShow() {
    const bool found = lessonrow::openContent(*content_, lessons ? lessons->cusession : -1,
                                              lessons ? lessons->program() : 0);
    HWMemo->setPlainText(found ? content_->fieldByName(QStringLiteral("hwr")).asString() : QString());
}

void THWForm::BackAClick() {
    handOver(lessons);
}

void THWForm::FormClose() {
    if (lessons && !lessons->isVisible()) lessons->show();
}
