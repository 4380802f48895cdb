#pragma once
// Curriculum hub: the form "lessons".
#include "app/vform.h"

class QTextEdit;

class Tlessons : public VForm {
  public:
    explicit Tlessons(QWidget *parent = nullptr);

    // The current session number, stamped as "session" on every results row.
    int cusession = 0;
    // Experimenter tabs: 1 hidden, 2 shown.
    int showtab = 1;
    // The log memo (hidden rich-text area).
    QTextEdit *Memo1;

    // Makes every hub tab visible and the lesson form's toolbar (experimenter
    // mode, staff access).
    void showAllTabs();
    // Shows the log memo and its labels.
    void showLogMemo();
    // Export, upload, then back to the sign-in form ("Send data", closing the hub).
    void runClosingProcedure();
};
