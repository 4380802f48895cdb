#pragma once
// The session quiz's rules: what a Yes/No choice stores and the verdict shown
// against the content row's correct answers.
#include <QString>
#include <QVariant>

namespace vesk::quiz {

constexpr int kQuestions = 6;
constexpr int kYes = 0; // choice positions
constexpr int kNo = 1;

// "3) Thats right" when the chosen position equals the expected one, otherwise
// "3) No try again"; a missing expected answer never matches.
QString verdict(int question, int chosen, const QVariant &expected);
// The value of QResp<question>: the first question stores 1 for Yes and 0 for No,
// the others the texts "Yes" and "No".
QVariant storedAnswer(int question, int chosen);
// The correct answer as its box shows it.
QString answerText(const QVariant &expected);

} // namespace vesk::quiz
