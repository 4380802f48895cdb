#pragma once
// Symptom assessments: the form "OCASSESSF".
#include "app/vform.h"

class TOCASSESSF : public VForm {
  public:
    explicit TOCASSESSF(QWidget *parent = nullptr);
};
