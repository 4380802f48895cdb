#pragma once
// Keypad word-grid task: the form "IABform".
#include "app/vform.h"

class TIABform : public VForm {
  public:
    explicit TIABform(QWidget *parent = nullptr);
};
