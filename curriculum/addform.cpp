#include "curriculum/addform.h"

Taddform::Taddform(QWidget *parent)
    : VForm(QStringLiteral("addform"), QStringLiteral("Additional information"), parent) {}
