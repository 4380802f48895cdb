#include "curriculum/lessons.h"

Tlessons::Tlessons(QWidget *parent) : VForm(QStringLiteral("lessons"), QStringLiteral("Vesk 15.56"), parent) {}
