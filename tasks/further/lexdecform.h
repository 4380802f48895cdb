/*
 * Declares the lexical decision form: its widgets are public so the presenter can drive them, and
 * it overrides the hooks TaskForm calls. engine() gives read-only access and returns null while
 * engine_ holds no engine.
 */
#pragma once
// Lexical decision: the form "lexdecform", built on the task kit.
#include "tasks/further/lexdecengine.h"
#include "tasks/kit/taskform.h"

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TlexdecForm : public vesk::kit::TaskForm {
    Q_OBJECT
  public:
    explicit TlexdecForm(QWidget *parent = nullptr);
    ~TlexdecForm() override;

    QPlainTextEdit *instMemo;
    QPushButton *StartB;
    QLabel *FixL;
    QLabel *wordl;
    QPushButton *LEXBTN;

    void startExper();
    void LEXBTNMouseDown(vesk::kit::MouseButton button);
    const vesk::lexdec::Engine *engine() const { return engine_.get(); }

  protected:
    void TaskBegun() override;
    void FormShow() override;
    bool TaskMouse(QWidget *target, vesk::kit::MouseButton button) override;

  private:
    // Presenter is defined in the .cpp file. The destructor is declared here and defaulted there,
    // so the unique_ptr deletes a complete type.
    class Presenter;
    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<vesk::lexdec::Engine> engine_;
};
