#include "tasks/further/blinkform.h"

TBlinkForm::TBlinkForm(QWidget *parent)
    : VForm(QStringLiteral("BlinkForm"), QStringLiteral("BlinkForm"), parent) {}
