#pragma once
// Stop signal: the form "stopsignalform".
#include "app/vform.h"

class Tstopsignalform : public VForm {
  public:
    explicit Tstopsignalform(QWidget *parent = nullptr);
};
