#pragma once
// Curriculum hub: the form "lessons".
#include "app/vform.h"

class Tlessons : public VForm {
public:
    explicit Tlessons(QWidget *parent = nullptr);

    // The current session number, stamped as "session" on every results row.
    int cusession = 0;
};
