#include "tasks/further/wmform.h"

Twmform::Twmform(QWidget *parent) : VForm(QStringLiteral("wmform"), QStringLiteral("wmform"), parent) {}
