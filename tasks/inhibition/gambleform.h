#pragma once
// Gambling choices: the form "gambleForm", built on the task kit.
#include "tasks/inhibition/gambleengine.h"
#include "tasks/kit/taskform.h"

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TgambleForm : public vesk::kit::TaskForm {
    Q_OBJECT
  public:
    explicit TgambleForm(QWidget *parent = nullptr);
    ~TgambleForm() override;

    QPlainTextEdit *instMemo;
    QPushButton *startBTN;
    QPushButton *goodBTN;      // "Click for Next Round"
    QPushButton *choosebutton; // "Choose or Wait", hidden
    QLabel *Image1;            // left door
    QLabel *Image2;            // right door
    QLabel *fixL;              // "+"
    QLabel *arrowL;            // outcome arrow, "No response"
    QLabel *debugL;            // debug text, toggled with F10 in developer mode
    vesk::kit::TaskTimer *Timer1;

    void startBTNClick();
    void goodBTNClick();
    void processchoice(int what);
    void Image1Click();
    void Image2Click();
    void Timer1Timer();
    void choosebuttonClick();

    bool choosestate() const { return choosestate_; }
    const vesk::gamble::Engine *engine() const { return engine_.get(); }

  protected:
    void FormShow() override;
    bool TaskKey(const vesk::kit::KeyPress &key) override;
    bool TaskMouse(QWidget *target, vesk::kit::MouseButton button) override;
    void TaskLeft() override;
    void TaskBegun() override;

  private:
    class Presenter;
    void showStartScreen();
    bool mouseAllowed() const;

    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<vesk::gamble::Engine> engine_;
    bool choosestate_ = false;
};
