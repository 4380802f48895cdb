#pragma once
// Letter-imagery task: the form "Imageform".
#include "app/vform.h"

class TImageform : public VForm {
  public:
    explicit TImageform(QWidget *parent = nullptr);
};
