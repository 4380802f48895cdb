#pragma once
// The sentence table read into sentences, and a game written to (and read back
// from) a row of "crtsummary".
#include "data/runrecord.h"
#include "tasks/interpretation/crtengine.h"

#include <QDateTime>
#include <vector>

namespace vesk::db {
class Dataset;
}

namespace vesk::crt {

// Every row of the sentence table "CRT" in table order (positions from 1).
std::vector<Sentence> readSentences(db::Dataset &crt);

// Appends a saved-game row: the participant, the game and the scenario lines.
// `ntot` is stored as the trials of earlier runs plus the `trialsDone` of this one.
bool saveSummary(db::Dataset &crtsummary, const Game &game, int trialsDone, const db::RunContext &context,
                 const QDateTime &when);
// The game of the current row of "crtsummary" (a null scenario column gives " ").
Game loadSummary(db::Dataset &crtsummary);

} // namespace vesk::crt
