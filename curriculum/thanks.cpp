#include "curriculum/thanks.h"

TThanks::TThanks(QWidget *parent) : VForm(QStringLiteral("Thanks"), QStringLiteral("Thank you"), parent) {}
