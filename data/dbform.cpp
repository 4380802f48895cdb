#include "data/dbform.h"

TDBform::TDBform(QWidget *parent) : VForm(QStringLiteral("DBform"), QStringLiteral("DBform"), parent) {}
