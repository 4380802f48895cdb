#pragma once
// Experiment definition editor: the form "Expdialform".
#include "app/vform.h"

class TExpdialform : public VForm {
public:
    explicit TExpdialform(QWidget *parent = nullptr);
};
