#include "tasks/further/zuform.h"

Tzuform::Tzuform(QWidget *parent) : VForm(QStringLiteral("zuform"), QStringLiteral("zuform"), parent) {}
