#pragma once
// A saved game as the saved-games table stores it, and the participant context
// that every game record and trial line carries.
#include "tasks/attention/attentionscoring.h"
#include "tasks/attention/wordset.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace vesk::attention {

struct ParticipantContext {
    QString sid, sida, session, version;
    int programme = 0;
    // Date and time stamped on lines and records; replaceable for tests.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

// A value as trial lines and game files write it: five significant digits, two
// decimals (1234.567 -> "1234.60"); from 100000 on in exponent notation.
QString twoDecimals(double value);

// Round half to even, as the table stores whole-millisecond means.
double roundHalfEven(double value);

// One row of the saved games: everything needed to continue the game later.
struct SavedGame {
    QString sid, sida, session, version, name;
    QDateTime tdate;
    int level = 0, points = 0, mythreshold = 0;
    double accuracy = 0;
    int ntot = 0, goodntot = 0;
    int ntotflanker_CF = 0, ntotflanker_IF = 0;
    double overallrt = 0, overallrt2 = 0;
    double overallrt_CF = 0, overallrt2_CF = 0, overallrt_IF = 0, overallrt2_IF = 0;
    bool awaythreat = false, towardpos = false, randtrain = false;
    // Means per valence and code, whole milliseconds (0 for none).
    ValenceTables words, congruent, incongruent;
    WordSet wordSet;
    int biasType = 0;
};

// The saved-games row as column names and texts, in the table's order of writing;
// and back from a column lookup (the table matches names without regard to case).
std::vector<std::pair<QString, QString>> summaryColumns(const SavedGame &game);
SavedGame savedGameFromColumns(const std::function<QString(const QString &column)> &column);

// The exported game file's record: 151 lines (see gameFileLines for the order).
struct GameFile {
    QString sid, sida;
    int level = 0;
    double accuracy = 0;
    int trials = 0; // all trials of the game, less one, as the record counts them
    int points = 0, mythreshold = 0;
    bool awaythreat = false, towardpos = false, randtrain = false;
    ValenceTables words, congruent, incongruent; // means only
    WordSet wordSet;
    QString version, session;
    QDateTime date;
    int rlevelchange = 0, clevelchange = 0, alevelchange = 0, mlevelchange = 0, respwindow = 0;
    double overallrt = 0, overallrt2 = 0;
    int ntotflanker_CF = 0, ntotflanker_IF = 0;
    double overallrt_CF = 0, overallrt2_CF = 0, overallrt_IF = 0, overallrt2_IF = 0;
    QString biasType; // as written; a number when the game had one
    int goodntot = 0;
};

QStringList gameFileLines(const GameFile &game);
// The record's text before it is compressed and enciphered: lines joined by CR LF.
QString gameFileText(const GameFile &game);
// Reads a record back; missing lines read as empty (0). Returns false when the
// text has fewer than the record's 151 lines.
// Whole numbers of a game file stay within this (counts from 0), decimals within
// the other: the sums and counts made from them cannot overflow.
inline constexpr double kGameFileIntLimit = 10'000'000;
inline constexpr double kGameFileDecimalLimit = 1e12;
// Reads a game file's text into game; an incomplete file or a value out of its
// field's range leaves game untouched and gives the message in error.
bool parseGameFile(const QString &text, GameFile &game, QString *error = nullptr);

} // namespace vesk::attention
