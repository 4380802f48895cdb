#pragma once
// Placeholder assessment form: the form "NEWASSESS". Its pages are still empty
// and its one item is bound to nothing; it saves nothing, and closing it leads
// back to the hub.
#include "app/vform.h"

class QButtonGroup;
class QTabWidget;

class TNEWASSESS : public VForm {
    Q_OBJECT
  public:
    explicit TNEWASSESS(QWidget *parent = nullptr);
    QTabWidget *PageControl1;
    QTabWidget *GeneralPages; // "BDI", "STST", "STT"
    QButtonGroup *RadioGroup1;

  protected:
    void FormClose() override;
};
