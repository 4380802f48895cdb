#include "curriculum/instform.h"

TINSTFORM::TINSTFORM(QWidget *parent)
    : VForm(QStringLiteral("INSTFORM"), QStringLiteral("Instructions"), parent) {}
