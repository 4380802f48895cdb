#include "curriculum/lessons.h"

#include <QTextEdit>

Tlessons::Tlessons(QWidget *parent) : VForm(QStringLiteral("lessons"), QStringLiteral("Vesk 15.56"), parent) {
    Memo1 = new QTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->hide();
}

// The hub's pages are built with the hub itself; until then these only do what
// they can on the shell.
void Tlessons::showAllTabs() {}
void Tlessons::showLogMemo() {
    Memo1->show();
}
void Tlessons::runClosingProcedure() {}
