#pragma once
// Attention-training engine: the form "posForm".
#include "app/vform.h"

class QLabel;

class TPosform : public VForm {
  public:
    explicit TPosform(QWidget *parent = nullptr);

    // Stimulus labels whose colour and size the definition editor's font setting changes.
    QLabel *FixL;   // fixation cross
    QLabel *wordL;  // cue word
    QLabel *StarL;  // arrow probe
    QLabel *starl3; // letter probe
};
