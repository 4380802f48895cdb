#pragma once
// Working memory: the form "wmform".
#include "app/vform.h"

class Twmform : public VForm {
  public:
    explicit Twmform(QWidget *parent = nullptr);
};
