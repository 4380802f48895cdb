#include "curriculum/assform.h"

Tassform::Tassform(QWidget *parent)
    : VForm(QStringLiteral("assform"), QStringLiteral("Session's assignment"), parent) {}
