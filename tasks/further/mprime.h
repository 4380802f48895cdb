#pragma once
// Picture rating and recognition: the form "MPRIME".
#include "app/vform.h"

class TMPRIME : public VForm {
  public:
    explicit TMPRIME(QWidget *parent = nullptr);
};
