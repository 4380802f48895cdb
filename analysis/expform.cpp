#include "analysis/expform.h"

TEXPform::TEXPform(QWidget *parent)
    : VForm(QStringLiteral("EXPform"), QStringLiteral("For Experimenter"), parent) {}
