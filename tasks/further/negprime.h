#pragma once
// Negative priming: the form "negprime".
#include "app/vform.h"

class Tnegprime : public VForm {
  public:
    explicit Tnegprime(QWidget *parent = nullptr);
};
