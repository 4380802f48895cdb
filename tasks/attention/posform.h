#pragma once
// Attention-training engine: the form "posForm".
#include "app/vform.h"

class TPosform : public VForm {
public:
    explicit TPosform(QWidget *parent = nullptr);
};
