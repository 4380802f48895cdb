#pragma once
// Breathing, resting-state and oddball procedures: the form "beepForm".
#include "app/vform.h"

class TbeepForm : public VForm {
  public:
    explicit TbeepForm(QWidget *parent = nullptr);
};
