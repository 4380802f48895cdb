#pragma once
// Homework review: the form "HWForm".
#include "app/vform.h"

class THWForm : public VForm {
  public:
    explicit THWForm(QWidget *parent = nullptr);
};
