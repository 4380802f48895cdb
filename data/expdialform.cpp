#include "data/expdialform.h"

TExpdialform::TExpdialform(QWidget *parent) : VForm(QStringLiteral("Expdialform"), QStringLiteral("Expdialform"), parent) {}
