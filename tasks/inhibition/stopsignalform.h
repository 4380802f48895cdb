#pragma once
// Stop signal: the form "stopsignalform", built on the task kit.
#include "tasks/inhibition/stopsignalengine.h"
#include "tasks/kit/taskform.h"

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class Tstopsignalform : public vesk::kit::TaskForm {
    Q_OBJECT
  public:
    explicit Tstopsignalform(QWidget *parent = nullptr);
    ~Tstopsignalform() override;

    QPlainTextEdit *instMemo;
    QPushButton *startbtn;
    QWidget *stimPanel;
    QLabel *outerLeftL, *innerLeftL, *innerRightL, *outerRightL; // the four circles
    QLabel *stopL;                                               // the red "X"
    QLabel *FixL;
    QLabel *cueL;
    QLabel *hintL;
    QLabel *feedbackL;
    QPlainTextEdit *logMemo;   // the run's lines
    QPlainTextEdit *errorMemo; // LabJack failures
    QPushButton *DACOnbtn;
    QPushButton *DACoffbtn;

    void startbtnClick();
    void DACOnbtnClick();
    void DACoffbtnClick();
    const vesk::stopsignal::Engine *engine() const { return engine_.get(); }
    bool nostart() const { return nostart_; }

  protected:
    void TaskBegun() override;
    void FormShow() override;
    bool TaskKey(const vesk::kit::KeyPress &key) override;
    // The arrows and modifiers held decide the response.
    void TaskKeyChange(const vesk::kit::KeyPress &key, bool down) override;

  private:
    class Presenter;
    void ErrorHandler(const QStringList &report);

    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<vesk::stopsignal::Engine> engine_;
    bool nostart_ = true;
    unsigned held_ = 0;       // keys held as of the last key event
    unsigned heldArrows_ = 0; // arrows down and not yet released
};
