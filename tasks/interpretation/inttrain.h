#pragma once
// Interpretation training: the form "Inttrain".
#include "app/vform.h"

class TInttrain : public VForm {
  public:
    explicit TInttrain(QWidget *parent = nullptr);
};
