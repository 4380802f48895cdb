#pragma once
// Staff password dialog: the form "PasswordDlg".
#include "app/vform.h"

class TPasswordDlg : public VForm {
public:
    explicit TPasswordDlg(QWidget *parent = nullptr);
};
