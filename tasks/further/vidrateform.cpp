/*
 * Builds the video rating form on one tab: six questions with a row of seven radio buttons each, a
 * why box and three main-point boxes. Each show clears every input and opens or prepares this
 * participant's vidrate row. Done, or closing the form, saves the answers once into that row
 * through vidrate::saveRating and hands over to the Thanks form.
 */
#include "tasks/further/vidrateform.h"

#include "app/forms.h"
#include "curriculum/lessons.h"
#include "curriculum/thanks.h"
#include "data/dbform.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace vesk;

namespace {

struct Question {
    const char *caption;
    const char *low, *middle, *high;
};

// One entry per question, in the same order as choiceColumns in vidraterecord.cpp, because answers
// are stored by index.
const std::array<Question, vidrate::kQuestions> kQuestionTexts = {{
    {"1.\tHow much did you like the video?  ", "-3 Not at all", "0  Unsure", "+3 A lot"},
    {"2.\tWas the video easy to follow and understand?    ", "-3 Not at all", "0  Unsure", "+3 A lot"},
    {"3.\tHow was the quality of the video, in terms of your ability to see the picture ?  ", "-3 poor",
     "0  okay", "+3 great"},
    {"4.\tHow was the quality of the video, in terms of your ability to hear the sound ?  ", "-3 poor",
     "0  okay", "+3 great"},
    {"5.\tDo you feel like the video helped you understand anxiety better? ", "-3 Definitely No", "0  Maybe",
     "+3 Definitely yes"},
    {"6.\tWould you recommend this video to a friend if he or she were suffering from anxiety?  ",
     "-3 Definitely No", "0  Maybe", "+3 Definitely yes"},
}};

const char *const kWhy = "Why or why not?";
const char *const kMain[3] = {"1)", "2)", "3)"};

// Button indices 0..6 map to the scale -3..+3. The two ends and the middle show the question's
// words and the other buttons show their number, so index 5 shows "2" and index 1 shows "-2".
QString itemCaption(const Question &q, int index) {
    if (index == 0) return QLatin1String(q.low);
    if (index == 3) return QLatin1String(q.middle);
    if (index == 6) return QLatin1String(q.high);
    return QString::number(index - 3);
}

} // namespace

Tvidrateform::Tvidrateform(QWidget *parent)
    : VForm(QStringLiteral("vidrateform"), QStringLiteral("vidrateform"), parent) {
    resize(1000, 700);
    auto *layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    layout->addWidget(PageControl1);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("VideoRating"));
    auto *grid = new QGridLayout(page);
    int row = 0;
    for (int q = 0; q < vidrate::kQuestions; ++q) {
        questionL[size_t(q)] = new QLabel(page);
        questionL[size_t(q)]->setTextFormat(Qt::PlainText);
        grid->addWidget(questionL[size_t(q)], row++, 0, 1, 7);
        choiceG[size_t(q)] = new QButtonGroup(page);
        for (int i = 0; i < 7; ++i) {
            auto *b = new QRadioButton(itemCaption(kQuestionTexts[size_t(q)], i), page);
            // The button id is its index 0..6, and save() stores that id as the choice.
            choiceG[size_t(q)]->addButton(b, i);
            grid->addWidget(b, row, i);
        }
        ++row;
    }
    whyE = new QLineEdit(page);
    whyE->setObjectName(QStringLiteral("whyE"));
    grid->addWidget(whyE, row++, 0, 1, 7);
    grid->addWidget(new QLabel(QStringLiteral("Please list three main points from the video"), page), row++,
                    0, 1, 7);
    for (int i = 0; i < 3; ++i) {
        mainE[size_t(i)] = new QLineEdit(page);
        grid->addWidget(mainE[size_t(i)], row++, 0, 1, 7);
    }
    DoneB = new QPushButton(QStringLiteral("Done"), page);
    DoneB->setObjectName(QStringLiteral("DoneB"));
    grid->addWidget(DoneB, row, 6);
    PageControl1->addTab(page, QStringLiteral("Video Rating"));
    connect(DoneB, &QPushButton::clicked, this, &Tvidrateform::DoneBClick);
}

Tvidrateform::~Tvidrateform() = default;

void Tvidrateform::FormShow() {
    PageControl1->setCurrentIndex(0);
    for (int q = 0; q < vidrate::kQuestions; ++q) {
        questionL[size_t(q)]->setText(QLatin1String(kQuestionTexts[size_t(q)].caption));
        QButtonGroup *g = choiceG[size_t(q)];
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // turned off while clearing.
        g->setExclusive(false);
        for (QAbstractButton *b : g->buttons())
            b->setChecked(false);
        g->setExclusive(true);
    }
    // The prompts are hints: an untouched box stores an empty answer.
    whyE->clear();
    whyE->setPlaceholderText(QLatin1String(kWhy));
    for (int i = 0; i < 3; ++i) {
        mainE[size_t(i)]->clear();
        mainE[size_t(i)]->setPlaceholderText(QLatin1String(kMain[i]));
    }
    row_ = 0;
    saved_ = false;
    // With no database form, row_ stays 0 and saved_ is false, so save() later returns false but
    // still closes the form only once.
    if (!DBform) return;
    vidrate_ = std::make_unique<db::Dataset>();
    vidrate_->setDatabase(DBform->ABSDatabase1);
    vidrate_->setTableName(QStringLiteral("vidrate"));
    // The row id is 0 when the table cannot be opened or the row cannot be posted, and save() then
    // writes nothing.
    row_ = vidrate::openRatingRow(*vidrate_, db::RunContext::current(), lessons ? lessons->program() : 0);
}

bool Tvidrateform::save() {
    if (saved_) return true;
    // Marked before writing, so a failed save is not retried. vidrate_ is released either way.
    saved_ = true; // once, whether by "Done" or by closing
    vidrate::Answers a;
    for (int q = 0; q < vidrate::kQuestions; ++q)
        a.choices[size_t(q)] =
            choiceG[size_t(q)]->checkedId() >= 0 ? choiceG[size_t(q)]->checkedId() : vidrate::kUnanswered;
    a.texts[0] = whyE->text();
    for (int i = 0; i < 3; ++i)
        a.texts[size_t(i) + 1] = mainE[size_t(i)]->text();
    const bool ok = vidrate_ && vidrate::saveRating(*vidrate_, row_, a);
    vidrate_.reset();
    return ok;
}

void Tvidrateform::DoneBClick() {
    save();
    handOver(Thanks);
}

void Tvidrateform::FormClose() {
    // Only a close before any save hands over. After Done has saved and handed over, or when the
    // form was never shown (saved_ starts true), closing does nothing more.
    const bool wasOpen = !saved_;
    save();
    if (wasOpen) handOver(Thanks);
}
