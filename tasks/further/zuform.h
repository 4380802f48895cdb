#pragma once
// Developer workbench: the form "zuform".
#include "app/vform.h"

// Developer mode is on while this form is shown (a flag of the session).
class Tzuform : public VForm {
    Q_OBJECT
  public:
    explicit Tzuform(QWidget *parent = nullptr);

  protected:
    void FormShow() override;
    void FormHide() override;
};
