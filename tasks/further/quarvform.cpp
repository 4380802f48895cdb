#include "tasks/further/quarvform.h"

Tquarvform::Tquarvform(QWidget *parent)
    : VForm(QStringLiteral("quarvform"), QStringLiteral("Quarv"), parent) {}
