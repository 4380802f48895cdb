#pragma once
// Word-pair relatedness task: the form "Ginhib".
#include "app/vform.h"

class TGinhib : public VForm {
  public:
    explicit TGinhib(QWidget *parent = nullptr);
};
