#pragma once
// Sound-file utility: the form "VblinkF".
#include "app/vform.h"

class TVblinkF : public VForm {
  public:
    explicit TVblinkF(QWidget *parent = nullptr);
};
