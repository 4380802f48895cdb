#pragma once
// Questionnaire instructions text: the form "INSTFORM".
#include "app/vform.h"

class TINSTFORM : public VForm {
  public:
    explicit TINSTFORM(QWidget *parent = nullptr);
};
