#pragma once
// Lexical decision: the form "lexdecform".
#include "app/vform.h"

class TlexdecForm : public VForm {
  public:
    explicit TlexdecForm(QWidget *parent = nullptr);
};
