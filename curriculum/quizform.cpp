#include "curriculum/quizform.h"

#include "app/forms.h"
#include "curriculum/lessoncontent.h"
#include "curriculum/lessons.h"
#include "data/dataset.h"
#include "data/runrecord.h"
#include "markers/radiogroup.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace vesk;

TQuizform::TQuizform(QWidget *parent)
    : VForm(QStringLiteral("Quizform"), QStringLiteral("Quiz"), parent),
      content_(std::make_unique<db::Dataset>()) {
    resize(1000, 720);
    auto *layout = new QVBoxLayout(this);
    QuizMemo = new QPlainTextEdit(this);
    QuizMemo->setObjectName(QStringLiteral("QuizMemo"));
    QuizMemo->setReadOnly(true);
    layout->addWidget(QuizMemo, 1);
    auto *grid = new QGridLayout();
    for (int i = 0; i < quiz::kQuestions; ++i) {
        const int n = i + 1;
        auto *rg = new RadioGroup(QStringLiteral("QuizRG%1").arg(n), QStringLiteral("Question %1").arg(n),
                                  {QStringLiteral("Yes"), QStringLiteral("No")}, -1, this);
        QuizRG[size_t(i)] = rg;
        auto *verdict = new QLabel(this);
        verdict->setObjectName(QStringLiteral("VerdictL%1").arg(n));
        verdict->setTextFormat(Qt::PlainText);
        VerdictL[size_t(i)] = verdict;
        auto *answer = new QLabel(this);
        answer->setObjectName(QStringLiteral("AnswerL%1").arg(n));
        answer->setTextFormat(Qt::PlainText);
        answer->hide();
        AnswerL[size_t(i)] = answer;
        grid->addWidget(rg, i / 3 * 3, i % 3);
        grid->addWidget(verdict, i / 3 * 3 + 1, i % 3);
        grid->addWidget(answer, i / 3 * 3 + 2, i % 3);
        connect(rg, &RadioGroup::Click, this, [this, n] { QuizRGClick(n); });
    }
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout();
    ShowAnswersB = new QPushButton(QStringLiteral("Show answers"), this);
    ShowAnswersB->setObjectName(QStringLiteral("ShowAnswersB"));
    ReturnB = new QPushButton(QStringLiteral("Return to lessons"), this);
    ReturnB->setObjectName(QStringLiteral("ReturnB"));
    buttons->addWidget(ShowAnswersB);
    buttons->addStretch();
    buttons->addWidget(ReturnB);
    layout->addLayout(buttons);
    connect(ShowAnswersB, &QPushButton::clicked, this, &TQuizform::ShowAnswersBClick);
    connect(ReturnB, &QPushButton::clicked, this, &TQuizform::ReturnBClick);
}

TQuizform::~TQuizform() = default;

void TQuizform::FormShow() {
    leaving_ = false;
    finishAnswers(); // a quiz left some other way still gets its end
    const int program = lessons ? lessons->program() : 0;
    const bool found = lessonrow::openContent(*content_, lessons ? lessons->cusession : -1, program);
    QuizMemo->setPlainText(found ? content_->fieldByName(QStringLiteral("SQuiz")).asString() : QString());
    for (int i = 0; i < quiz::kQuestions; ++i) {
        const QVariant expected =
            found ? content_->fieldByName(QStringLiteral("Qans%1").arg(i + 1)).value() : QVariant();
        AnswerL[size_t(i)]->setText(QStringLiteral("%1) %2").arg(i + 1).arg(quiz::answerText(expected)));
        AnswerL[size_t(i)]->hide();
    }
    clearChoices();
    answers_ = std::make_unique<db::RunRecord>();
    if (!answers_->begin()) answers_.reset();
}

void TQuizform::clearChoices() {
    for (int i = 0; i < quiz::kQuestions; ++i) {
        QuizRG[size_t(i)]->setItemIndex(-1);
        VerdictL[size_t(i)]->clear();
    }
}

void TQuizform::QuizRGClick(int n) {
    const int chosen = QuizRG[size_t(n - 1)]->ItemIndex();
    if (chosen < 0) return;
    const QVariant expected = content_->isOpen() && content_->recNo() > 0
                                  ? content_->fieldByName(QStringLiteral("Qans%1").arg(n)).value()
                                  : QVariant();
    VerdictL[size_t(n - 1)]->setText(quiz::verdict(n, chosen, expected));
    if (answers_) answers_->setField(QStringLiteral("QResp%1").arg(n), quiz::storedAnswer(n, chosen));
}

void TQuizform::ShowAnswersBClick() {
    for (QLabel *l : AnswerL)
        l->setVisible(!l->isVisible());
}

void TQuizform::finishAnswers() {
    if (answers_ && answers_->running()) answers_->finish();
    answers_.reset();
}

void TQuizform::ReturnBClick() {
    leaving_ = true;
    finishAnswers();
    clearChoices();
    content_->close();
    handOver(lessons);
}

void TQuizform::FormClose() {
    if (leaving_) return;
    finishAnswers();
    clearChoices();
    if (lessons) lessons->show();
}
