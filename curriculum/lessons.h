#pragma once
// Curriculum hub: the form "lessons".
#include "app/vform.h"

class Tlessons : public VForm {
public:
    explicit Tlessons(QWidget *parent = nullptr);
};
