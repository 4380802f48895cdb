#pragma once
// Approach-avoidance task: the form "aatform", built on the task kit. Joystick 1
// is acquired at Start, polled every few ms while the run lasts and released at
// its end; keyboard mode moves the bars with the arrow keys.
#include "tasks/dotprobe/aatengine.h"
#include "tasks/dotprobe/aatjoystick.h"
#include "tasks/kit/taskform.h"

#include <memory>

class QFrame;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;

class TAATform : public vesk::kit::TaskForm {
    Q_OBJECT
  public:
    explicit TAATform(QWidget *parent = nullptr);
    ~TAATform() override;

    QPlainTextEdit *instmemo;
    QPushButton *startb;
    QFrame *Panel1;
    QLabel *Image1;
    QLabel *fixlabel;
    QSlider *TrackBar1; // forward/back: 1 pushed away ... 9, 10 pulled
    QSlider *TrackBar2; // sideways
    QPushButton *newtrlbtn;
    QLabel *button1ind, *button2ind;
    QGroupBox *trialpanel; // "Current trial"
    QGroupBox *sumpanel;   // "Summary"
    QLabel *triallabel, *sumlabel;
    QPlainTextEdit *debugmemo;

    void startbClick();
    void MMJOY1MOVE(int x, int y);
    void MMJOY1BUTTONDOWN(int buttons);
    void MMJOY1BUTTONUP(int buttons);
    void newtrlbtnClick();
    // One poll of the joystick: its changes become the handlers above.
    void pollJoystick();

    const vesk::aat::Engine *engine() const { return engine_.get(); }
    const vesk::aat::Joystick &joystick() const { return joystick_; }

  protected:
    void FormShow() override;
    bool TaskKey(const vesk::kit::KeyPress &key) override;
    void TaskLeft() override;
    void TaskBegun() override;

  private:
    class Presenter;
    void resizePicture(int px);
    void finishRun();
    void releaseJoystick();

    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<vesk::aat::Engine> engine_;
    vesk::aat::Joystick joystick_;
    vesk::kit::TaskTimer *pollTimer_;
    vesk::kit::TaskTimer *nextTimer_;
};
