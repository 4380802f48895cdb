#pragma once
// Mental-imagery scanning: the form "quarvform".
#include "app/vform.h"

class Tquarvform : public VForm {
  public:
    explicit Tquarvform(QWidget *parent = nullptr);
};
