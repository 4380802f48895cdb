#pragma once
// Prospective-memory task: the form "Prospective".
#include "app/vform.h"

class TProspective : public VForm {
  public:
    explicit TProspective(QWidget *parent = nullptr);
};
