#include "analysis/seef.h"

Tseef::Tseef(QWidget *parent) : VForm(QStringLiteral("seef"), QStringLiteral("Examine"), parent) {}
