#pragma once
// Session assignment: the form "assform".
#include "app/vform.h"

class Tassform : public VForm {
    Q_OBJECT
  public:
    explicit Tassform(QWidget *parent = nullptr);
};
