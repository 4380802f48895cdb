/*
 * Reads and writes the participant's row in the vidrate table. openRatingRow finds or creates the
 * row and stamps it. saveRating later returns to that row by id and stores the six choices and
 * four texts under fixed column names. A row id of 0 means no row is available.
 */
#include "tasks/further/vidraterecord.h"

#include "data/dataset.h"

#include <QDateTime>

namespace vesk::vidrate {

const std::array<const char *, kQuestions> &choiceColumns() {
    static const std::array<const char *, kQuestions> c = {"likevid", "easyvid", "seepic",
                                                           "hearvid", "helpyou", "recommend"};
    return c;
}

const std::array<const char *, 4> &textColumns() {
    static const std::array<const char *, 4> c = {"whyrec", "maintop1", "maintop2", "maintop3"};
    return c;
}

namespace {

// A null sid never matches, so that participant always gets a new row. sida is compared ignoring
// surrounding spaces.
bool sameParticipant(db::Dataset &t, const db::RunContext &who) {
    return !who.sid.isNull() && t.fieldByName(QStringLiteral("sid")).asString() == who.sid.toString() &&
           t.fieldByName(QStringLiteral("sida")).asString().trimmed() == who.sida.trimmed();
}

} // namespace

qint64 openRatingRow(db::Dataset &vidrate, const db::RunContext &who, int programme) {
    if (!vidrate.isOpen() && !vidrate.open()) return 0;
    // The lesson's prepared row: this participant's last row not yet rated.
    qint64 row = 0;
    // Walks backwards from the last record and stops at the first row of this participant whose
    // edate is null, or at the first record.
    if (vidrate.last()) {
        for (;;) {
            if (sameParticipant(vidrate, who) && vidrate.fieldByName(QStringLiteral("edate")).isNull()) {
                row = vidrate.rowId();
                break;
            }
            // recNo <= 1 ends the walk at the first record even if prior would not fail there.
            if (vidrate.recNo() <= 1 || !vidrate.prior()) break;
        }
    }
    if (row == 0) {
        if (!vidrate.insert()) return 0;
        vidrate.fieldByName(QStringLiteral("sid")).setValue(who.sid);
        vidrate.fieldByName(QStringLiteral("sida")).setString(who.sida);
        vidrate.fieldByName(QStringLiteral("session")).setInteger(who.session);
        vidrate.fieldByName(QStringLiteral("tdate")).setDateTime(QDateTime::currentDateTime());
        vidrate.fieldByName(QStringLiteral("veskver")).setValue(who.veskver);
        vidrate.fieldByName(QStringLiteral("progt")).setInteger(programme);
    } else if (!vidrate.edit()) {
        return 0;
    }
    // Setting edate marks the row as taken, so a later openRatingRow no longer finds it and
    // creates a new row.
    vidrate.fieldByName(QStringLiteral("edate")).setDateTime(QDateTime::currentDateTime());
    if (!vidrate.post()) return 0;
    return vidrate.rowId();
}

bool saveRating(db::Dataset &vidrate, qint64 row, const Answers &answers) {
    // A row of 0 or a row that cannot be reached or edited saves nothing.
    if (row == 0 || !vidrate.gotoRowId(row) || !vidrate.edit()) return false;
    // Choices and texts are written by index into the columns listed above.
    for (int i = 0; i < kQuestions; ++i)
        vidrate.fieldByName(QLatin1String(choiceColumns()[size_t(i)])).setInteger(answers.choices[size_t(i)]);
    for (size_t i = 0; i < textColumns().size(); ++i)
        vidrate.fieldByName(QLatin1String(textColumns()[i])).setString(answers.texts[i]);
    return vidrate.post();
}

} // namespace vesk::vidrate
