/*
 * Declares the form of a working-memory task built on the kit's TaskForm. It holds widgets for
 * instructions, fixation, the shown items and a running score, plus a row of recall buttons each
 * paired with an edit box, a recall panel, and a panel for loading and saving the word and
 * distractor lists. The form owns its engine and a private presenter through unique_ptrs and
 * exposes the engine only as a const pointer. The protected overrides take the kit's show, mouse,
 * leave and begin events.
 */
#pragma once
// Working memory: the form "wmform", built on the task kit.
#include "tasks/further/wmengine.h"
#include "tasks/kit/taskform.h"

#include <QByteArray>
#include <array>
#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class Twmform : public vesk::kit::TaskForm {
    Q_OBJECT
  public:
    explicit Twmform(QWidget *parent = nullptr);
    ~Twmform() override;

    QPlainTextEdit *instMemo;
    QPushButton *StartB;
    QLabel *FixL;
    QLabel *ItemL;  // memory and processing items
    QLabel *ScoreL; // running proportion correct
    QPushButton *AnswerB;
    // Both arrays have kSlots entries and start as null pointers, so index i of RecallB and of
    // RecallE refer to the same slot.
    std::array<QPushButton *, vesk::wm::kSlots> RecallB{}; // RecallB1 ... RecallB12
    std::array<QLineEdit *, vesk::wm::kSlots> RecallE{};   // their boxes
    QWidget *RecallPanel;                                  // Space, Clear, Done
    QPushButton *SpaceB;
    QPushButton *ClearB;
    QPushButton *DoneB;
    QPushButton *RNGB;
    vesk::kit::TaskTimer *BeepTimer;
    // The word-input panel.
    QWidget *WordPanel;
    QPlainTextEdit *WordsMemo;       // "WM words"
    QPlainTextEdit *DistractorsMemo; // "Distractors"
    QPushButton *OpenWordsB;
    QPushButton *OpenSecondB;
    QPushButton *SaveWordsB;

    void StartBClick();
    void AnswerBMouseDown(vesk::kit::MouseButton button);
    void RecallBClick(int button);
    void SpaceBClick();
    void ClearBClick();
    void DoneBClick();
    void RNGBClick();
    void BeepTimerTimer();
    void OpenWordsBClick();
    void OpenSecondBClick();
    void SaveWordsBClick();

    const vesk::wm::Engine *engine() const { return engine_.get(); }

  protected:
    void FormShow() override;
    bool TaskMouse(QWidget *target, vesk::kit::MouseButton button) override;
    void TaskLeft() override;
    void TaskBegun() override;

  private:
    class Presenter;
    void placeControls();
    void loadTextInto(QPlainTextEdit *box, const QString &title);
    std::unique_ptr<Presenter> presenter_;
    std::unique_ptr<vesk::wm::Engine> engine_;
    vesk::wm::BeepSequence beeps_;
    QByteArray beep_;
};
