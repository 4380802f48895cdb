#pragma once
// Assessment questions: the form "question".
#include "app/vform.h"

class Tquestion : public VForm {
  public:
    explicit Tquestion(QWidget *parent = nullptr);
};
