#include "tasks/further/lexdecform.h"

TlexdecForm::TlexdecForm(QWidget *parent)
    : VForm(QStringLiteral("lexdecform"), QStringLiteral("Lexical Decision"), parent) {}
