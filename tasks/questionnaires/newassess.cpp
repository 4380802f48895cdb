/*
 * Builds a tab form: a "General" tab holds its own "BDI", "STST" and "STT" tabs above four
 * numbered radio buttons, followed by six more empty tabs. The constructor connects no signals,
 * and closing the form only shows the lessons form.
 */
#include "tasks/questionnaires/newassess.h"

#include "app/forms.h"
#include "curriculum/lessons.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

TNEWASSESS::TNEWASSESS(QWidget *parent)
    : VForm(QStringLiteral("NEWASSESS"), QStringLiteral("NEWASSESS"), parent) {
    resize(800, 600);
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1);
    auto *general = new QWidget;
    general->setObjectName(QStringLiteral("General"));
    auto *gv = new QVBoxLayout(general);
    GeneralPages = new QTabWidget(general);
    for (const char *name : {"BDI", "STST", "STT"})
        GeneralPages->addTab(new QWidget, QLatin1String(name));
    gv->addWidget(GeneralPages);
    RadioGroup1 = new QButtonGroup(general);
    // The buttons read 1 to 4 but carry ids 0 to 3 in the group, so checkedId is always one less
    // than the caption.
    for (int i = 0; i < 4; ++i) {
        auto *b = new QRadioButton(QString::number(i + 1), general);
        RadioGroup1->addButton(b, i);
        gv->addWidget(b);
    }
    PageControl1->addTab(general, QStringLiteral("General"));
    for (const char *name : {"GAD", "OCD", "PD", "PTSD", "SOP", "SPP"})
        PageControl1->addTab(new QWidget, QLatin1String(name));
}

void TNEWASSESS::FormClose() {
    // Nothing is shown when no lessons form exists.
    if (lessons) lessons->show();
}
