#pragma once
// Interpretation training (sentences): the form "CRTform".
#include "app/vform.h"

class TCRTform : public VForm {
  public:
    explicit TCRTform(QWidget *parent = nullptr);
};
