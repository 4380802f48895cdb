#pragma once
// End-of-task thanks: the form "Thanks". Every task ends here; "Continue" (or
// closing) sends the participant on by programme: hub, lesson, questionnaires, or
// the end of the program.
#include "app/vform.h"
#include "curriculum/hublogic.h"

#include <functional>

class QLabel;
class QPushButton;

class TThanks : public VForm {
    Q_OBJECT
  public:
    explicit TThanks(QWidget *parent = nullptr);

    QLabel *Label1, *Label2, *Label3;
    QPushButton *ContinueB; // "Continue"

    // How many times this form has routed the participant in this run.
    int thnksuserwhere = 0;

    void ContinueBClick();
    // Routes as "Continue" does; returns where it went.
    vesk::hub::ThanksRoute route();

    // Ends the program (closing the sign-in form); tests replace it.
    std::function<void()> endProgram;

  protected:
    void FormShow() override;
    void FormClose() override;

  private:
    bool routing_ = false;
};
