#include "tasks/further/vblinkf.h"

TVblinkF::TVblinkF(QWidget *parent) : VForm(QStringLiteral("VblinkF"), QStringLiteral("VblinkF"), parent) {}
