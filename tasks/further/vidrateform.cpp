#include "tasks/further/vidrateform.h"

Tvidrateform::Tvidrateform(QWidget *parent)
    : VForm(QStringLiteral("vidrateform"), QStringLiteral("vidrateform"), parent) {}
