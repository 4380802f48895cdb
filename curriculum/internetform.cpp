#include "curriculum/internetform.h"

Tinternetform::Tinternetform(QWidget *parent) : VForm(QStringLiteral("internetform"), QStringLiteral("Send data"), parent) {}
