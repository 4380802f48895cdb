/*
 * Declares the form: public widget pointers and slot methods named after its controls, the task
 * kit overrides, and private ownership of the presenter and engine. The constructor builds the
 * widgets, FormShow starts a run and creates the engine, and TaskLeft discards it.
 */
#pragma once
// Breathing, resting-state and oddball procedures: the form "beepForm", built on
// the task kit.
#include "tasks/inhibition/beepengine.h"
#include "tasks/kit/taskform.h"

#include <memory>

class QLabel;
class QPushButton;
class RadioGroup;

class TbeepForm : public vesk::kit::TaskForm {
    Q_OBJECT
  public:
    explicit TbeepForm(QWidget *parent = nullptr);
    // Defined out of line, where Presenter is complete, as unique_ptr's deleter needs.
    ~TbeepForm() override;

    RadioGroup *breathrestRgroup;
    QPushButton *pracbtn;      // "Practice"
    QPushButton *StartB;       // "Start Pre"
    QPushButton *startbpost;   // "Start Post"
    QPushButton *Button1;      // "Time 2"
    QPushButton *Button2;      // "Time 3"
    QPushButton *Button3;      // "Time 4"
    QPushButton *playsndbtn;   // "Play sound", hidden
    QPushButton *loadsoundbtn; // "Load Media", hidden
    QPushButton *startrestbtn;
    QPushButton *eyesopenbtn;
    QPushButton *eyesclosedbtn;
    QPushButton *oddballstartbutton;
    QPushButton *XOButton; // the response button
    QLabel *oddballPanel;  // the stimulus
    QLabel *fixL;          // "+"
    QLabel *lineL;         // instruction line

    void breathrestRgroupClick();
    void pracbtnClick();
    void StartBClick();
    void startbpostClick();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void playsndbtnClick();
    void loadsoundbtnClick();
    void startrestbtnClick();
    void eyesopenbtnClick();
    void eyesclosedbtnClick();
    void oddballstartbuttonClick();
    void XOButtonMouseDown(vesk::kit::MouseButton button);

    // Null before FormShow creates the engine and after the task is left.
    const vesk::beep::Engine *engine() const { return engine_.get(); }

  protected:
    void FormShow() override;
    bool TaskMouse(QWidget *target, vesk::kit::MouseButton button) override;
    void TaskLeft() override;

  private:
    class Presenter;
    QPushButton *button(vesk::beep::Button b) const;
    void resetScreen();

    std::unique_ptr<Presenter> presenter_;
    // Declared after presenter_, so it is destroyed first: the engine keeps a reference to the
    // presenter.
    std::unique_ptr<vesk::beep::Engine> engine_;
};
