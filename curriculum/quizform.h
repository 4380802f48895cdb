#pragma once
// Quiz: the form "Quizform". The session's quiz text with six Yes/No answers,
// each checked against the content row's correct answer as it is chosen and
// stored in a fresh "assess" row of the participant.
#include "app/vform.h"
#include "curriculum/lessonfile.h"
#include "curriculum/quizformcore.h"

#include <array>
#include <memory>

class QAction;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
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

    QToolBar *ToolBar1;
    QAction *LoadQuizA;                                        // "Load zuo quiz" (experimenter)
    QAction *PostQuizA;                                        // "Post to ZUO" (experimenter)
    QAction *FontA;                                            // "Change Font"
    QPlainTextEdit *QuizMemo;                                  // SQuiz of the content row, read-only
    std::array<RadioGroup *, vesk::quiz::kQuestions> QuizRG{}; // "Yes" / "No"
    std::array<QLabel *, vesk::quiz::kQuestions> VerdictL{};   // "n) Thats right" / "n) No try again"
    std::array<QLabel *, vesk::quiz::kQuestions> AnswerL{};    // the correct answers, hidden
    QPushButton *ShowAnswersB;                                 // "Show answers"
    QPushButton *ReturnB;                                      // "Return to lessons"

    void QuizRGClick(int question);
    void ShowAnswersBClick();
    void ReturnBClick();
    void LoadQuizAClick();
    void PostQuizAClick();
    void FontAClick();

  protected:
    void FormShow() override;
    void FormClose() override;

  private:
    void showQuiz();
    QVariant expected(int question) const;
    void finishAnswers();
    void clearChoices();
    std::unique_ptr<vesk::db::Dataset> content_;
    std::unique_ptr<vesk::db::RunRecord> answers_;
    bool leaving_ = false;
    bool found_ = false; // the content row was found
    vesk::lessonfile::LessonFile file_;
    QVariantMap fileRow_;
};
