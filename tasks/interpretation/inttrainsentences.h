#pragma once
// The participant's own sentences ("imp" of their "regs" row): read for a run
// and stored by the entry panel's "Save". The row is always located by the
// signed-in participant's number and letters first, never taken as whatever row
// another dataset happens to be on.
#include "data/runrecord.h"

#include <QString>

namespace vesk::db {
class Database;
}

namespace vesk::inttrain {

struct SentencesResult {
    bool ok = false;
    QString text;  // the sentences read or stored
    QString error; // what to tell; empty when the database has told already
};

// The entered text as stored: CR dropped, blank lines at the end removed, lines
// joined with CR LF.
QString normalizedSentences(const QString &text);

// The participant's "imp", or an error when their row is not found.
SentencesResult readSentences(db::Database &db, const db::RunContext &who);
// Stores the lines as the participant's "imp" and sets "imphave" to 1.
SentencesResult saveSentences(db::Database &db, const db::RunContext &who, const QString &text);

} // namespace vesk::inttrain
