#pragma once
// Picture rating and recognition: the form "MPRIME", built on the task kit.
#include "tasks/further/mprimeengine.h"
#include "tasks/kit/taskform.h"

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class RadioGroup;

class TMPRIME : public vesk::kit::TaskForm {
    Q_OBJECT
  public:
    explicit TMPRIME(QWidget *parent = nullptr);
    ~TMPRIME() override;

    QPlainTextEdit *instmemo;
    QPushButton *Startb;
    QPushButton *NextB;
    QLabel *FixL;
    QLabel *Panel1; // the picture, 345 x 321 px, stretched
    RadioGroup *RatingRG;
    RadioGroup *oldnewrg;
    RadioGroup *remknorg;

    void StartbClick();
    void NextBClick();
    const vesk::mprime::Engine *engine() const { return engine_.get(); }

  protected:
    void TaskBegun() override;
    void FormShow() override;

  private:
    class Presenter;
    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<vesk::mprime::Engine> engine_;
};
