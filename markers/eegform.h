#pragma once
// Event-marker hardware: the form "EEGform".
#include "app/vform.h"

class TEEGform : public VForm {
public:
    explicit TEEGform(QWidget *parent = nullptr);
};
