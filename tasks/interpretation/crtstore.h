#pragma once
// The sentence table read into sentences, and a game written to (and read back
// from) a row of "crtsummary".
#include "data/runrecord.h"
#include "tasks/interpretation/crtengine.h"

#include <QDateTime>
#include <vector>

namespace vesk::db {
class Database;
class Dataset;
} // namespace vesk::db

namespace vesk::crt {

// Every row of the sentence table "CRT" in table order (positions from 1).
std::vector<Sentence> readSentences(db::Dataset &crt);

// Appends a saved-game row: the participant, the game and the scenario lines.
// `ntot` is stored as the trials of earlier runs plus the `trialsDone` of this one.
bool saveSummary(db::Dataset &crtsummary, const Game &game, int trialsDone, const db::RunContext &context,
                 const QDateTime &when);
// The game of the current row of "crtsummary" (a null scenario column gives " ").
Game loadSummary(db::Dataset &crtsummary);

// One saved game as the list shows it.
struct SavedGameRow {
    qint64 rowId = 0;
    QDateTime tdate;
    int level = 0, points = 0, ntot = 0;
    double veskver = 0;
};
// The participant's own saved games, oldest first (dates compared as times);
// the participant's number and letters are bound, never pasted.
std::vector<SavedGameRow> listSavedGames(db::Database &database, const QString &sid, const QString &sida,
                                         QString *error = nullptr);
// The game of one row; false when the row is gone.
bool loadSavedGame(db::Dataset &crtsummary, qint64 rowId, Game &game);
bool deleteSavedGame(db::Dataset &crtsummary, qint64 rowId);

// A sentence's recording in the side database's sound table: the first row whose
// `Filename` reads as the sentence's `ID` (with or without ".wav"), looked up
// with the value bound. Empty bytes when there is none.
struct Recording {
    QByteArray bytes;
    QString name; // the row's `fname`, a format hint for the player
    bool found() const { return !bytes.isEmpty(); }
};
Recording findRecording(db::Database &side, const QString &id);

} // namespace vesk::crt
