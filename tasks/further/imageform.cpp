#include "tasks/further/imageform.h"

TImageform::TImageform(QWidget *parent)
    : VForm(QStringLiteral("Imageform"), QStringLiteral("imageform"), parent) {}
