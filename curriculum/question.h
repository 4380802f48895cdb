#pragma once
// Assessment page: the form "question". Walks the question bank ("newq") item by
// item and stores each answer in a new row of "items", "items2" or "items3" of
// the signed-in participant and session; the last answer leads to the thanks
// form, closing the page leads back to the hub. The walk itself lives in
// curriculum/questionbank.h.
#include "app/vform.h"
#include "curriculum/questionbank.h"

#include <QDateTime>
#include <array>
#include <memory>
#include <vector>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace vesk::db {
class Dataset;
}

class Tquestion : public VForm {
    Q_OBJECT
  public:
    explicit Tquestion(QWidget *parent = nullptr);
    ~Tquestion() override;

    // Toolbar.
    QPushButton *InstructionsB; // "Instructions"
    QPushButton *FontsB;        // "Change fonts"
    QPushButton *PreviousB;     // "Go to the previous question"
    QPushButton *NextB;         // "Go to the next question"

    QPushButton *BeginB;    // "Press to Begin"
    QGroupBox *RadioGroup1; // "Please select one": the current item's choices
    QComboBox *ChoiceCB;    // hidden drop-down with the same choices
    QLabel *ItemL;          // the item text
    QPlainTextEdit *InstM;  // the questionnaire's instructions
    QLabel *NoteL;          // "Please read the instructions  for the new questionnaire"
    QProgressBar *ProgressBar1;
    QLabel *StartTimeL; // "Start Time:     " and the time the page was shown

    void InstructionsBClick();
    void FontsBClick();
    void PreviousBClick();
    void NextBClick();
    void BeginBClick();
    void RadioGroup1Click(int choice);
    void ChoiceCBChange(int choice);

    // The walk through the bank (tests set which items are offered).
    vesk::assessment::QuestionWalk &walk() { return walk_; }
    QRadioButton *choiceButton(int index) const;
    QDateTime zuthen; // when the page was shown

  protected:
    void FormShow() override;
    void FormClose() override;

  private:
    bool openAnswerRows();
    void closeTables();
    void store(int choice);
    bool write(const vesk::assessment::AnswerStep &step);
    void showItem();
    void loadChoices();
    void clearSelection();
    void finish();
    vesk::db::Dataset &answers(vesk::assessment::Block block);

    vesk::assessment::QuestionWalk walk_;
    std::unique_ptr<vesk::db::Dataset> newq_;
    std::array<std::unique_ptr<vesk::db::Dataset>, vesk::assessment::kBlocks> answers_;
    std::array<qint64, vesk::assessment::kBlocks> rows_{};
    QButtonGroup *choices_;
    std::vector<QRadioButton *> buttons_;
    bool running_ = false;
};
