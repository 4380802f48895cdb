#pragma once
// End-of-task thanks: the form "Thanks".
#include "app/vform.h"

class TThanks : public VForm {
public:
    explicit TThanks(QWidget *parent = nullptr);
};
