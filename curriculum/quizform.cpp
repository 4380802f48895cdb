#include "curriculum/quizform.h"

TQuizform::TQuizform(QWidget *parent) : VForm(QStringLiteral("Quizform"), QStringLiteral("Quiz"), parent) {}
