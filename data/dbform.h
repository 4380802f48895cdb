#pragma once
// Study database container: the form "DBform".
#include "app/vform.h"

class TDBform : public VForm {
public:
    explicit TDBform(QWidget *parent = nullptr);
};
