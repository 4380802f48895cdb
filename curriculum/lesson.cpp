#include "curriculum/lesson.h"

TLesson::TLesson(QWidget *parent)
    : VForm(QStringLiteral("Lesson"), QStringLiteral("Today's lesson"), parent) {}
