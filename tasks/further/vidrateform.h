#pragma once
// Video rating: the form "vidrateform".
#include "app/vform.h"

class Tvidrateform : public VForm {
  public:
    explicit Tvidrateform(QWidget *parent = nullptr);
};
