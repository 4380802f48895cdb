#include "tasks/inhibition/soundfrm.h"

Tsoundfrm::Tsoundfrm(QWidget *parent) : VForm(QStringLiteral("soundfrm"), QStringLiteral("Sounds"), parent) {}
