#pragma once
// Attentional blink task: the form "BlinkForm".
#include "app/vform.h"

class TBlinkForm : public VForm {
  public:
    explicit TBlinkForm(QWidget *parent = nullptr);
};
