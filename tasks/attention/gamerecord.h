#pragma once
// A saved game as the saved-games table stores it, and the participant context
// that every game record and trial line carries.
#include "tasks/attention/attentionscoring.h"
#include "tasks/attention/wordset.h"

#include <QDateTime>
#include <QString>
#include <functional>

namespace vesk::attention {

struct ParticipantContext {
    QString sid, sida, session, version;
    int programme = 0;
    // Date and time stamped on lines and records; replaceable for tests.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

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

} // namespace vesk::attention
