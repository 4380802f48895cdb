/*
 * Shows a lesson's quiz. The quiz text and the expected answers come from the lesson's stored
 * content row, or from a row of a lesson file an experimenter loads. Each Yes/No choice gets a
 * verdict at once and is written into a run record. FormShow reopens the content and starts a
 * fresh record each time. The record is finished when the page is left by ReturnB, by closing, or
 * at the next show. A loaded file takes over the text and answers until it is posted; after that
 * the stored content is read again.
 */
#include "curriculum/quizform.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "curriculum/lessoncontent.h"
#include "curriculum/lessons.h"
#include "curriculum/lessontools.h"
#include "data/dataset.h"
#include "data/runrecord.h"
#include "markers/radiogroup.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

using namespace vesk;

TQuizform::TQuizform(QWidget *parent)
    : VForm(QStringLiteral("Quizform"), QStringLiteral("Quiz"), parent),
      content_(std::make_unique<db::Dataset>()) {
    resize(1000, 720);
    auto *layout = new QVBoxLayout(this);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    LoadQuizA = ToolBar1->addAction(QStringLiteral("Load zuo quiz"));
    LoadQuizA->setObjectName(QStringLiteral("LoadQuizA"));
    PostQuizA = ToolBar1->addAction(QStringLiteral("Post to ZUO"));
    PostQuizA->setObjectName(QStringLiteral("PostQuizA"));
    FontA = ToolBar1->addAction(QStringLiteral("Change Font"));
    FontA->setObjectName(QStringLiteral("FontA"));
    layout->addWidget(ToolBar1);
    QuizMemo = new QPlainTextEdit(this);
    QuizMemo->setObjectName(QStringLiteral("QuizMemo"));
    QuizMemo->setReadOnly(true);
    layout->addWidget(QuizMemo, 1);
    auto *grid = new QGridLayout();
    // Questions sit three to a band of three grid rows: group, verdict, hidden answer. E.g.
    // question 5 (i = 4) has its group at row 3, column 1, its verdict at row 4 and its answer at
    // row 5.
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
        // n is captured as the question number from 1, the number QuizRGClick and the Qans and
        // QResp columns use.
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
    connect(LoadQuizA, &QAction::triggered, this, &TQuizform::LoadQuizAClick);
    connect(PostQuizA, &QAction::triggered, this, &TQuizform::PostQuizAClick);
    connect(FontA, &QAction::triggered, this, &TQuizform::FontAClick);
}

TQuizform::~TQuizform() = default;

void TQuizform::FormShow() {
    // Clearing leaving_ lets FormClose do its work again for this show.
    leaving_ = false;
    finishAnswers(); // a quiz left some other way still gets its end
    file_ = {};
    fileRow_.clear();
    LoadQuizA->setVisible(lessontools::experimenterTools());
    PostQuizA->setVisible(lessontools::experimenterTools());
    content_->close(); // the content as stored now
    const int program = lessons ? lessons->program() : 0;
    // found_ records whether a content row was opened; expected and showQuiz read that row only
    // when found_ is set and the table is open. Without lessons, session -1 and program 0 are
    // passed.
    found_ = lessonrow::openContent(*content_, lessons ? lessons->cusession : -1, program);
    showQuiz();
    clearChoices();
    // A fresh run record for each show; if it cannot begin, answers_ is null, and choices still
    // get verdicts but store nothing.
    answers_ = std::make_unique<db::RunRecord>();
    if (!answers_->begin()) answers_.reset();
}

// The expected answer comes from the loaded file row while a file is open, otherwise from the
// content row. It is an invalid QVariant when neither is there.
QVariant TQuizform::expected(int question) const {
    const QString column = QStringLiteral("Qans%1").arg(question);
    if (file_.isOpen()) return fileRow_.value(column);
    return found_ && content_->isOpen() ? content_->fieldByName(column).value() : QVariant();
}

void TQuizform::showQuiz() {
    const bool onRow = found_ && content_->isOpen();
    QuizMemo->setPlainText(file_.isOpen() ? fileRow_.value(QStringLiteral("SQuiz")).toString()
                           : onRow        ? content_->fieldByName(QStringLiteral("SQuiz")).asString()
                                          : QString());
    // The text is editable only while a file row is loaded, since PostQuizA posts the memo's text.
    QuizMemo->setReadOnly(!file_.isOpen());
    for (int i = 0; i < quiz::kQuestions; ++i) {
        AnswerL[size_t(i)]->setText(
            QStringLiteral("%1) %2").arg(i + 1).arg(quiz::answerText(expected(i + 1))));
        AnswerL[size_t(i)]->hide();
    }
}

void TQuizform::clearChoices() {
    for (int i = 0; i < quiz::kQuestions; ++i) {
        // -1 leaves no choice selected.
        QuizRG[size_t(i)]->setItemIndex(-1);
        VerdictL[size_t(i)]->clear();
    }
}

void TQuizform::QuizRGClick(int n) {
    const int chosen = QuizRG[size_t(n - 1)]->ItemIndex();
    // A cleared choice (-1) gives no verdict and stores nothing.
    if (chosen < 0) return;
    VerdictL[size_t(n - 1)]->setText(quiz::verdict(n, chosen, expected(n)));
    if (answers_) answers_->setField(QStringLiteral("QResp%1").arg(n), quiz::storedAnswer(n, chosen));
}

void TQuizform::ShowAnswersBClick() {
    // Each label flips on its own; they stay in step because showQuiz hides them all together.
    for (QLabel *l : AnswerL)
        l->setVisible(!l->isVisible());
}

// Finishes only a running record but drops the record in any case, so a second call does nothing.
void TQuizform::finishAnswers() {
    if (answers_ && answers_->running()) answers_->finish();
    answers_.reset();
}

void TQuizform::ReturnBClick() {
    // leaving_ makes FormClose skip its own steps, since they are done here before the page is
    // handed to the lessons.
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
    // content_ stays open here; the next FormShow closes and reopens it.
    if (lessons) lessons->show();
}

void TQuizform::LoadQuizAClick() {
    if (!lessontools::chooseLessonFile(this, QStringLiteral("Load zuo quiz"), file_)) return;
    const int program = lessons ? lessons->program() : 0;
    const QVariantMap *row =
        file_.contentRow(lessonrow::contentSid(lessons ? lessons->cusession : -1, program), program * 10);
    // A lesson file without a matching row is dropped at once, so the file is open only together
    // with a copied fileRow_.
    if (!row) {
        file_ = {};
        ui::ShowMessage(QStringLiteral("The lesson file holds no rows."));
        return;
    }
    fileRow_ = *row;
    showQuiz();
}

void TQuizform::PostQuizAClick() {
    if (!file_.isOpen()) return;
    // The posted values are the memo's edited text plus the file row's expected answers unchanged,
    // for the sid the file row carries.
    QVariantMap values{{QStringLiteral("SQuiz"), QuizMemo->toPlainText()}};
    for (int i = 1; i <= quiz::kQuestions; ++i)
        values.insert(QStringLiteral("Qans%1").arg(i), fileRow_.value(QStringLiteral("Qans%1").arg(i)));
    // On a failed post the file stays loaded, so the text can be posted again.
    if (!lessontools::postContent(fileRow_.value(QStringLiteral("sid")).toInt(), values)) return;
    file_ = {};
    fileRow_.clear();
    // After a post the stored content is reopened, so the page shows what was just written.
    content_->close();
    found_ = lessonrow::openContent(*content_, lessons ? lessons->cusession : -1,
                                    lessons ? lessons->program() : 0);
    showQuiz();
}

void TQuizform::FontAClick() {
    lessontools::changeFont(this, QuizMemo);
}
