#pragma once
// Dot probe: the form "DPROBEform".
#include "app/vform.h"

class TDPROBEform : public VForm {
  public:
    explicit TDPROBEform(QWidget *parent = nullptr);
};
