#include "tasks/attention/posform.h"

TPosform::TPosform(QWidget *parent) : VForm(QStringLiteral("posForm"), QStringLiteral("Posform"), parent) {}
