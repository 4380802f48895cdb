#include "tasks/interpretation/crtform.h"

TCRTform::TCRTform(QWidget *parent) : VForm(QStringLiteral("CRTform"), QStringLiteral("CRT"), parent) {}
