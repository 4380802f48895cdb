#pragma once
// Gambling choices: the form "gambleForm".
#include "app/vform.h"

class TgambleForm : public VForm {
  public:
    explicit TgambleForm(QWidget *parent = nullptr);
};
