#include "tasks/dotprobe/peltoform.h"

TPeltoform::TPeltoform(QWidget *parent)
    : VForm(QStringLiteral("Peltoform"), QStringLiteral("Peltoform"), parent) {}
