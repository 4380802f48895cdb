/*
 * Turns a Yes/No choice of the session quiz into its verdict text, its stored response value and
 * the text of the correct answer. The expected answer is read as a number, so a null or
 * non-numeric value never counts as right and shows no answer.
 */
#include "curriculum/quizformcore.h"

namespace vesk::quiz {

QString verdict(int question, int chosen, const QVariant &expected) {
    bool ok = false;
    const double e = expected.toDouble(&ok);
    const bool right = !expected.isNull() && ok && e == chosen;
    return QStringLiteral("%1) %2").arg(question).arg(right ? QStringLiteral("Thats right")
                                                            : QStringLiteral("No try again"));
}

QVariant storedAnswer(int question, int chosen) {
    if (question == 1) return chosen == kYes ? 1 : 0;
    return chosen == kYes ? QStringLiteral("Yes") : QStringLiteral("No");
}

QString answerText(const QVariant &expected) {
    bool ok = false;
    const double e = expected.toDouble(&ok);
    if (expected.isNull() || !ok) return QString();
    return e == kYes ? QStringLiteral("Yes") : e == kNo ? QStringLiteral("No") : QString();
}

} // namespace vesk::quiz
