#include "tasks/dotprobe/aatform.h"

TAATform::TAATform(QWidget *parent) : VForm(QStringLiteral("aatform"), QStringLiteral("AAT"), parent) {}
