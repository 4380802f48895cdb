/*
 * Declares the negative-priming form: its widgets are public for the presenter, and it overrides
 * TaskForm's key, leave, show and begin hooks. engine() gives read-only access and returns null
 * while engine_ holds no engine.
 */
#pragma once
// Negative priming: the form "negprime", built on the task kit.
#include "tasks/further/negprimeengine.h"
#include "tasks/kit/taskform.h"

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class Tnegprime : public vesk::kit::TaskForm {
    Q_OBJECT
  public:
    explicit Tnegprime(QWidget *parent = nullptr);
    ~Tnegprime() override;

    QPlainTextEdit *instmemo;
    QPushButton *StartB;
    QLabel *DisplayL; // the letters, "+++" and "ERROR"

    void startExper();
    const vesk::negp::Engine *engine() const { return engine_.get(); }

  protected:
    void FormShow() override;
    bool TaskKey(const vesk::kit::KeyPress &key) override;
    void TaskLeft() override;
    void TaskBegun() override;

  private:
    // Presenter is defined in the .cpp file; declaring the destructor here lets the unique_ptr
    // delete it where the type is complete.
    class Presenter;
    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<vesk::negp::Engine> engine_;
};
