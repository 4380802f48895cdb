#pragma once
// Questionnaire instructions: the form "INSTFORM". A fixed text on how to answer
// the assessment page; its OK button hides it.
#include "app/vform.h"

class QLabel;
class QPushButton;

class TINSTFORM : public VForm {
    Q_OBJECT
  public:
    explicit TINSTFORM(QWidget *parent = nullptr);

    QLabel *InstL;
    QPushButton *OKBtn; // "OK"

    void OKBtnClick();
};
