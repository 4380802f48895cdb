#pragma once
// Feedback tone settings: the form "soundfrm".
#include "app/vform.h"

class Tsoundfrm : public VForm {
public:
    explicit Tsoundfrm(QWidget *parent = nullptr);
};
