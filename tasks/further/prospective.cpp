#include "tasks/further/prospective.h"

TProspective::TProspective(QWidget *parent)
    : VForm(QStringLiteral("Prospective"), QStringLiteral("Prospective"), parent) {}
