#include "tasks/inhibition/gambleform.h"

TgambleForm::TgambleForm(QWidget *parent)
    : VForm(QStringLiteral("gambleForm"), QStringLiteral("Choices"), parent) {}
