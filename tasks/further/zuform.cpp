#include "tasks/further/zuform.h"

#include "app/session.h"

Tzuform::Tzuform(QWidget *parent) : VForm(QStringLiteral("zuform"), QStringLiteral("zuform"), parent) {}

void Tzuform::FormShow() {
    vesk::setDeveloperMode(true);
}

void Tzuform::FormHide() {
    vesk::setDeveloperMode(false);
}
