#pragma once
// Study web page: the form "internetform".
#include "app/vform.h"

class Tinternetform : public VForm {
public:
    explicit Tinternetform(QWidget *parent = nullptr);
};
