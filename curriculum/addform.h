#pragma once
// Session's additional information: the form "addform".
#include "app/vform.h"

class Taddform : public VForm {
  public:
    explicit Taddform(QWidget *parent = nullptr);
};
