#pragma once
// Attention-training engine: the form "posForm".
#include "app/vform.h"

class QCheckBox;
class RadioGroup;

class TPosform : public VForm {
  public:
    explicit TPosform(QWidget *parent = nullptr);

    // Preset by the hub before the form is shown.
    RadioGroup *biastypeRbox;   // "Neu", "Mean", "Flank", "CF", "IF", "neg", "pos", "plc"
    QCheckBox *trainawayCBox;   // "Train away FT"
    QCheckBox *traintowardCBox; // "Train TPo"
};
