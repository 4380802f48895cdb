/*
 * Declares the attentional blink form. Its widgets are public members used by the nested Presenter
 * and the handlers. The Presenter is created with the form. The engine exists only from a
 * successful Start until the next FormShow and can be read through engine().
 */
#pragma once
// Attentional blink task: the form "BlinkForm", built on the task kit.
#include "tasks/further/blinkengine.h"
#include "tasks/kit/taskform.h"

#include <memory>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class TBlinkForm : public vesk::kit::TaskForm {
    Q_OBJECT
  public:
    explicit TBlinkForm(QWidget *parent = nullptr);
    ~TBlinkForm() override;

    QPlainTextEdit *instMemo;
    QPushButton *StartB;
    QPushButton *ReadyB; // "Press when ready"
    QLabel *FixL;
    QLabel *wordL;
    QGroupBox *threatGroup;
    QRadioButton *threatRB, *furnitureRB;
    QGroupBox *waterGroup;
    QRadioButton *yesRB, *noRB;

    void StartBClick();
    void ReadyBClick();
    void threatGroupClick(int index);
    void waterGroupClick(int index);
    const vesk::blink::Engine *engine() const { return engine_.get(); }

  protected:
    void TaskBegun() override;
    void FormShow() override;

  private:
    class Presenter;
    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<vesk::blink::Engine> engine_;
};
