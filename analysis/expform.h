#pragma once
// Experimenter scores: the form "EXPform".
#include "app/vform.h"

class TEXPform : public VForm {
    Q_OBJECT
  public:
    explicit TEXPform(QWidget *parent = nullptr);
};
