/*
 * Declares a task form on the kit's TaskForm that owns a private presenter and a quarv engine
 * through unique_ptr and gives read-only access to the engine. It handles the start button, a
 * mouse press on QuarvB, and the kit's show, key, mouse and leave hooks.
 */
#pragma once
// Imagery scanning: the form "quarvform", built on the task kit.
#include "tasks/further/quarvengine.h"
#include "tasks/kit/taskform.h"

#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class Tquarvform : public vesk::kit::TaskForm {
    Q_OBJECT
  public:
    explicit Tquarvform(QWidget *parent = nullptr);
    // The destructor is declared out of line so that unique_ptr can destroy Presenter, which is
    // only forward-declared here.
    ~Tquarvform() override;

    QPlainTextEdit *instMemo;
    QPushButton *StartB;
    QLabel *FixL;
    QPushButton *QuarvB;              // "One (left)    or    Two (right)"
    std::array<QLineEdit *, 4> Box{}; // Box1 ... Box4

    void StartBClick();
    void QuarvBMouseDown(vesk::kit::MouseButton button);
    const vesk::quarv::Engine *engine() const { return engine_.get(); }

  protected:
    void FormShow() override;
    bool TaskKey(const vesk::kit::KeyPress &key) override;
    bool TaskMouse(QWidget *target, vesk::kit::MouseButton button) override;
    void TaskLeft() override;

  private:
    class Presenter;
    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<vesk::quarv::Engine> engine_;
};
