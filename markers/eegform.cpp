#include "markers/eegform.h"

TEEGform::TEEGform(QWidget *parent) : VForm(QStringLiteral("EEGform"), QStringLiteral("EEG"), parent) {}
