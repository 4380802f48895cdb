#include "tasks/further/negprime.h"

Tnegprime::Tnegprime(QWidget *parent)
    : VForm(QStringLiteral("negprime"), QStringLiteral("negprime"), parent) {}
