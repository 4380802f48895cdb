#include "tasks/interpretation/inttrain.h"

TInttrain::TInttrain(QWidget *parent)
    : VForm(QStringLiteral("Inttrain"), QStringLiteral("Inttrain"), parent) {}
