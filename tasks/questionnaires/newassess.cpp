#include "tasks/questionnaires/newassess.h"

TNEWASSESS::TNEWASSESS(QWidget *parent)
    : VForm(QStringLiteral("NEWASSESS"), QStringLiteral("NEWASSESS"), parent) {}
