#pragma once
// Approach-avoidance task: the form "aatform".
#include "app/vform.h"

class TAATform : public VForm {
  public:
    explicit TAATform(QWidget *parent = nullptr);
};
