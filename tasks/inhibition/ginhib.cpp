#include "tasks/inhibition/ginhib.h"

TGinhib::TGinhib(QWidget *parent) : VForm(QStringLiteral("Ginhib"), QStringLiteral("Ginhib"), parent) {}
