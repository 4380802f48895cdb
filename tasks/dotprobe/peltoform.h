#pragma once
// Picture-memory dot-probe variant: the form "Peltoform".
#include "app/vform.h"

class TPeltoform : public VForm {
  public:
    explicit TPeltoform(QWidget *parent = nullptr);
};
