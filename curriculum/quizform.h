#pragma once
// Quiz: the form "Quizform".
#include "app/vform.h"

class TQuizform : public VForm {
  public:
    explicit TQuizform(QWidget *parent = nullptr);
};
