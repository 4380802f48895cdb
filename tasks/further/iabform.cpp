#include "tasks/further/iabform.h"

TIABform::TIABform(QWidget *parent) : VForm(QStringLiteral("IABform"), QStringLiteral("IAB"), parent) {}
