#pragma once
// Sentence agree/disagree task: the form "Inttrain", built on the task kit, with
// the panel in which a participant enters their own sentences.
#include "tasks/interpretation/inttrainengine.h"
#include "tasks/kit/taskform.h"

#include <memory>

class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

class TInttrain : public vesk::kit::TaskForm {
    Q_OBJECT
  public:
    explicit TInttrain(QWidget *parent = nullptr);
    ~TInttrain() override;

    QPlainTextEdit *Memo1; // instructions
    QPushButton *StartB;
    QLabel *FixL;
    QLabel *Edit1;    // first display
    QLabel *Edit2;    // second display
    QLabel *Edit3;    // question in place of the second display
    QLabel *question; // question beside the first display
    QLabel *Edit4;    // hidden copy of the last trial line
    QLabel *Edit5;    // hint
    // Sentence entry.
    QWidget *impPanel;
    QTabWidget *impPages;
    QPlainTextEdit *impMemo;
    QGroupBox *wordsbtnG;
    QPushButton *wordsbtnGItems0; // "Open imp sentence file"
    QPushButton *wordsbtnGItems1; // "Save"

    void StartBClick();
    void FormKeyDown(const vesk::kit::KeyPress &key);
    void wordsbtnGItems0Click();
    void wordsbtnGItems1Click();
    const vesk::inttrain::Engine *engine() const { return engine_.get(); }

  protected:
    void FormShow() override;
    bool TaskKey(const vesk::kit::KeyPress &key) override;
    void TaskLeft() override;
    void TaskBegun() override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    class Presenter;
    void layOut();
    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<vesk::inttrain::Engine> engine_;
};
