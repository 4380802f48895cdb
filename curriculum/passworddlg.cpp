#include "curriculum/passworddlg.h"

TPasswordDlg::TPasswordDlg(QWidget *parent) : VForm(QStringLiteral("PasswordDlg"), QStringLiteral("Staff Access"), parent) {}
