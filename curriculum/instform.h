#pragma once
// Questionnaire instructions text: the form "INSTFORM".
#include "app/vform.h"

class TINSTFORM : public VForm {
    Q_OBJECT
  public:
    explicit TINSTFORM(QWidget *parent = nullptr);
};
