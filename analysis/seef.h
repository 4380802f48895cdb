#pragma once
// Results viewer: the form "seef".
#include "app/vform.h"

class Tseef : public VForm {
    Q_OBJECT
  public:
    explicit Tseef(QWidget *parent = nullptr);
};
