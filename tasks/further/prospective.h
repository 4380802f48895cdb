#pragma once
// Prospective-memory task: the form "Prospective", built on the task kit's form
// (keys at form level, closing back to the hub); it stores nothing.
#include "tasks/further/prospectiveengine.h"
#include "tasks/kit/taskform.h"

#include <QColor>
#include <QSet>
#include <memory>

class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class TProspective : public vesk::kit::TaskForm {
    Q_OBJECT
  public:
    explicit TProspective(QWidget *parent = nullptr);
    ~TProspective() override;

    QPlainTextEdit *instMemo;
    QLabel *wordL;
    QComboBox *countCB; // "Syllables(?)"
    QPushButton *SetupB, *StartB, *TargetB, *CloseB;
    QLabel *workingLabel, *resultsLabel;
    QListWidget *workingList, *resultsList;

    void SetupBClick();
    void StartBClick();
    void countCBChange(int index);
    void TargetBClick();
    QColor colour() const { return colour_; }
    const vesk::prospective::Engine &engine() const { return *engine_; }

  protected:
    void FormShow() override;
    bool TaskKey(const vesk::kit::KeyPress &key) override;
    void TaskKeyChange(const vesk::kit::KeyPress &key, bool down) override;

  private:
    class Presenter;
    void setColour(const QColor &c);

    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<vesk::prospective::Engine> engine_;
    QColor colour_;
    QColor heldColour_; // the colour before the first key went down
    QSet<int> keysDown_;
};
