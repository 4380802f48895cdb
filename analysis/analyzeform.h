#pragma once
// Experimenter analysis: the form "analyzeform".
#include "app/vform.h"

class Tanalyzeform : public VForm {
public:
    explicit Tanalyzeform(QWidget *parent = nullptr);
};
