#include "tasks/dotprobe/dprobeform.h"

TDPROBEform::TDPROBEform(QWidget *parent)
    : VForm(QStringLiteral("DPROBEform"), QStringLiteral("DP"), parent) {}
