#include "tasks/questionnaires/assess.h"

TAssess::TAssess(QWidget *parent) : VForm(QStringLiteral("Assess"), QStringLiteral("Assess"), parent) {}
