#include "analysis/analyzeform.h"

Tanalyzeform::Tanalyzeform(QWidget *parent) : VForm(QStringLiteral("analyzeform"), QStringLiteral("Analyze"), parent) {}
