#pragma once
// Developer workbench: the form "zuform".
#include "app/vform.h"

class Tzuform : public VForm {
  public:
    explicit Tzuform(QWidget *parent = nullptr);
};
