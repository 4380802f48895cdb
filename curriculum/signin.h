#pragma once
// Sign-in and registration: the main form. Closing it ends the program. Its hidden
// fields hold the signed-in participant's context that every task stamps on results.
#include "app/vform.h"

class QLabel;

class TSignin : public VForm {
public:
    explicit TSignin(QWidget *parent = nullptr);

    // Participant context (hidden).
    QLabel *sidhold;
    QLabel *sidahold;
    QLabel *PROGt;
    QLabel *userwhere;
    QLabel *Label1; // program version, stored by tasks as veskver

protected:
    void FormShow() override;
    void FormClose() override;
};
