#pragma once
// Word-pair relatedness task: the form "Ginhib", built on the task kit.
#include "tasks/inhibition/ginhibengine.h"
#include "tasks/kit/taskform.h"

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TGinhib : public vesk::kit::TaskForm {
    Q_OBJECT
  public:
    explicit TGinhib(QWidget *parent = nullptr);
    ~TGinhib() override;

    QPlainTextEdit *instMemo;
    QPushButton *StartB;
    QLabel *FixL;
    QLabel *firstWordL;
    QLabel *secondWordL;
    QLabel *legendL;
    QLineEdit *cycleTimeEdit; // the last reaction time by the cycle counter (ms)
    QLineEdit *tickTimeEdit;  // the same by the tick count (ms)

    void StartBClick();
    const vesk::ginhib::Engine *engine() const { return engine_.get(); }

  protected:
    void TaskBegun() override;
    void FormShow() override;
    bool TaskKey(const vesk::kit::KeyPress &key) override;

  private:
    class Presenter;
    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<vesk::ginhib::Engine> engine_;
};
