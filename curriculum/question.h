#pragma once
// Assessment questions: the form "question".
#include "app/vform.h"

class Tquestion : public VForm {
    Q_OBJECT
  public:
    explicit Tquestion(QWidget *parent = nullptr);
};
