/*
 * Reads and stores the participant's sentences in the "imp" field of their "regs" row. Both entry
 * points first call locate, which opens the table and moves to the row whose sid and sida match
 * the run. When locate returns a result, the call ends there before any field is touched. Saving
 * stores the normalized text and sets "imphave" to 1.
 */
#include "tasks/interpretation/inttrainsentences.h"

#include "data/dataset.h"

#include <QStringList>
#include <optional>

namespace vesk::inttrain {
namespace {

const QString kNotFound = QStringLiteral("The signed-in participant's registration was not found: "
                                         "the sentences cannot be read or stored.");

// Opens "regs" on the participant's row; a failure says what to tell.
std::optional<SentencesResult> locate(db::Dataset &regs, db::Database &database, const db::RunContext &who) {
    regs.setDatabase(&database);
    regs.setTableName(QStringLiteral("regs"));
    if (!regs.open()) return SentencesResult{}; // reported by the dataset
    if (who.sid.isNull() || !regs.locate(QStringList{QStringLiteral("sid"), QStringLiteral("sida")},
                                         QVariantList{who.sid.toDouble(), who.sida}))
        return SentencesResult{false, {}, kNotFound};
    // Nothing returned means the dataset now sits on the participant's row.
    return std::nullopt;
}

} // namespace

QString normalizedSentences(const QString &text) {
    // Example: "a\r\nb\n \n" loses its CRs and splits into "a", "b", " " and "". The two blank
    // tails are dropped, and "a\r\nb" is stored; blank lines between sentences stay.
    QStringList lines = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    return lines.join(QStringLiteral("\r\n"));
}

SentencesResult readSentences(db::Database &database, const db::RunContext &who) {
    db::Dataset regs;
    if (auto failed = locate(regs, database, who)) return *failed;
    return {true, regs.fieldByName(QStringLiteral("imp")).asString(), {}};
}

SentencesResult saveSentences(db::Database &database, const db::RunContext &who, const QString &text) {
    db::Dataset regs;
    if (auto failed = locate(regs, database, who)) return *failed;
    const QString stored = normalizedSentences(text);
    if (!regs.edit()) return {}; // the dataset reported why
    regs.fieldByName(QStringLiteral("imp")).setString(stored);
    regs.fieldByName(QStringLiteral("imphave")).setInteger(1);
    if (!regs.post()) return {};
    return {true, stored, {}};
}

} // namespace vesk::inttrain
