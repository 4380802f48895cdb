#pragma once
// Questionnaires: the form "Assess".
#include "app/vform.h"

class TAssess : public VForm {
  public:
    explicit TAssess(QWidget *parent = nullptr);
};
