#include "curriculum/hwform.h"

THWForm::THWForm(QWidget *parent)
    : VForm(QStringLiteral("HWForm"), QStringLiteral("Home work review"), parent) {}
