#pragma once
// Picture-memory dot-probe variant: the form "Peltoform", built on the task kit.
#include "tasks/dotprobe/peltoengine.h"
#include "tasks/kit/taskform.h"

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TPeltoform : public vesk::kit::TaskForm {
    Q_OBJECT
  public:
    explicit TPeltoform(QWidget *parent = nullptr);
    ~TPeltoform() override;

    QPlainTextEdit *Memo1; // instructions
    QWidget *Panel1;       // the pair
    QLabel *Image1, *Image2;
    QWidget *memPanel; // the memory and test pictures, one visible at a time
    QLabel *memImage, *testImage;
    QLabel *FixL;
    QLabel *letL;
    QPushButton *DPROBEN;
    QPushButton *startb;
    QPushButton *LOADJPEG; // "Load Images"

    void startbClick();
    void DPROBENMouseDown(vesk::kit::MouseButton button);
    void LOADJPEGClick();
    // Stores one picture file in "Veskpic2"; the failure text is shown.
    bool LoadFileToDB(const QString &path);
    const vesk::pelto::Engine *engine() const { return engine_.get(); }

  protected:
    void FormShow() override;
    bool TaskMouse(QWidget *target, vesk::kit::MouseButton button) override;
    void TaskLeft() override;
    void TaskBegun() override;

  private:
    class Presenter;
    QPoint boxPlace() const;
    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<vesk::pelto::Engine> engine_;
};
