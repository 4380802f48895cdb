#include "tasks/further/mprime.h"

TMPRIME::TMPRIME(QWidget *parent) : VForm(QStringLiteral("MPRIME"), QStringLiteral("MPRIME"), parent) {}
