#include "curriculum/question.h"

Tquestion::Tquestion(QWidget *parent)
    : VForm(QStringLiteral("question"), QStringLiteral("Assessment page"), parent) {}
