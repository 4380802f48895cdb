/*
 * Declares the form with an instruction memo, a start button, a fixation label and a panel of
 * place labels. It also owns a private Presenter and an Engine; engine() exposes the Engine
 * read-only.
 */
#pragma once
// Keypad word-grid task: the form "IABform", built on the task kit.
#include "tasks/further/iabengine.h"
#include "tasks/kit/taskform.h"

#include <array>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TIABform : public vesk::kit::TaskForm {
    Q_OBJECT
  public:
    explicit TIABform(QWidget *parent = nullptr);
    // Defined out of line because Presenter is only declared here, and unique_ptr can only destroy
    // it where its type is complete.
    ~TIABform() override;

    QPlainTextEdit *instMemo;
    QPushButton *StartB;
    QLabel *FixL;
    QWidget *gridPanel;
    std::array<QLabel *, vesk::iab::kPlaces> places; // index 0 = place 1

    void StartBClick();
    void TimerTimer();
    const vesk::iab::Engine *engine() const { return engine_.get(); }

  protected:
    void TaskBegun() override;
    void FormShow() override;
    bool TaskKey(const vesk::kit::KeyPress &key) override;

  private:
    class Presenter;
    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<vesk::iab::Engine> engine_;
};
