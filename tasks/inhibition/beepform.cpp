#include "tasks/inhibition/beepform.h"

TbeepForm::TbeepForm(QWidget *parent)
    : VForm(QStringLiteral("beepForm"), QStringLiteral("VURO 1.0"), parent) {}
