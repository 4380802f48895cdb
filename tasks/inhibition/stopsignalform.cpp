#include "tasks/inhibition/stopsignalform.h"

Tstopsignalform::Tstopsignalform(QWidget *parent)
    : VForm(QStringLiteral("stopsignalform"), QStringLiteral("Stop Signal"), parent) {}
