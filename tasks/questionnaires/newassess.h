#pragma once
// Placeholder assessment form: the form "NEWASSESS".
#include "app/vform.h"

class TNEWASSESS : public VForm {
  public:
    explicit TNEWASSESS(QWidget *parent = nullptr);
};
