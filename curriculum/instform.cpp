/*
 * Shows a fixed, word-wrapped text on how to answer the questionnaires, with an OK button below it
 * at the right edge. OK hides the form, so the same instance can be shown again later.
 */
#include "curriculum/instform.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const char *const kInstructions =
    "Each questionnaire starts with its own instructions: please read them first.\n\n"
    "Read each question carefully and choose the one answer that fits you best. There are no "
    "right or wrong answers; your first reaction is usually the best one.\n\n"
    "Your answer is stored as soon as you choose it, and the next question follows. "
    "\"Go to the previous question\" and \"Go to the next question\" let you look back or ahead "
    "without changing an answer.\n\n"
    "When the last question has been answered you are taken on automatically.";
}

TINSTFORM::TINSTFORM(QWidget *parent)
    : VForm(QStringLiteral("INSTFORM"), QStringLiteral("Instructions"), parent) {
    resize(560, 360);
    auto *layout = new QVBoxLayout(this);
    InstL = new QLabel(QString::fromUtf8(kInstructions), this);
    InstL->setObjectName(QStringLiteral("InstL"));
    // Plain text keeps the quotation marks and blank lines exactly as written, instead of reading
    // them as rich text.
    InstL->setTextFormat(Qt::PlainText);
    InstL->setWordWrap(true);
    layout->addWidget(InstL, 1);
    auto *row = new QHBoxLayout();
    // The stretch placed before the button pushes OK to the right.
    row->addStretch();
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    row->addWidget(OKBtn);
    layout->addLayout(row);
    connect(OKBtn, &QPushButton::clicked, this, &TINSTFORM::OKBtnClick);
}

void TINSTFORM::OKBtnClick() {
    // Hiding rather than closing keeps the widget and its text ready for the next showing.
    hide();
}
