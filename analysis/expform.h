#pragma once
// Experimenter scores: the form "EXPform".
#include "app/vform.h"

class TEXPform : public VForm {
  public:
    explicit TEXPform(QWidget *parent = nullptr);
};
