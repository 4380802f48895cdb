#pragma once
// Quiz: the form "Quizform". The session's quiz text with six Yes/No answers,
// each checked against the content row's correct answer as it is chosen and
// stored in a fresh "assess" row of the participant.
#include "app/vform.h"
#include "curriculum/quizformcore.h"

#include <array>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class RadioGroup;

namespace vesk::db {
class Dataset;
class RunRecord;
} // namespace vesk::db

class TQuizform : public VForm {
    Q_OBJECT
  public:
    explicit TQuizform(QWidget *parent = nullptr);
    ~TQuizform() override;

    QPlainTextEdit *QuizMemo;                                  // SQuiz of the content row, read-only
    std::array<RadioGroup *, vesk::quiz::kQuestions> QuizRG{}; // "Yes" / "No"
    std::array<QLabel *, vesk::quiz::kQuestions> VerdictL{};   // "n) Thats right" / "n) No try again"
    std::array<QLabel *, vesk::quiz::kQuestions> AnswerL{};    // the correct answers, hidden
    QPushButton *ShowAnswersB;                                 // "Show answers"
    QPushButton *ReturnB;                                      // "Return to lessons"

    void QuizRGClick(int question);
    void ShowAnswersBClick();
    void ReturnBClick();

  protected:
    void FormShow() override;
    void FormClose() override;

  private:
    void finishAnswers();
    void clearChoices();
    std::unique_ptr<vesk::db::Dataset> content_;
    std::unique_ptr<vesk::db::RunRecord> answers_;
    bool leaving_ = false;
};
