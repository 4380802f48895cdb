#include "tasks/questionnaires/ocassessf.h"

TOCASSESSF::TOCASSESSF(QWidget *parent)
    : VForm(QStringLiteral("OCASSESSF"), QStringLiteral("OCASSESSF"), parent) {}
