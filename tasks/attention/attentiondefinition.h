#pragma once
// The experiment-definition values the attention-training game reads, converted
// and checked once when a game starts.
#include "data/definitionfields.h"
#include "tasks/kit/taskdefinition.h"

#include <QString>
#include <functional>

namespace vesk::attention {

// Text of a definition column by its stored name.
using ColumnLookup = std::function<QString(const QString &column)>;

struct SimulationParameters {
    int meanRt = 0, sd = 0, accuracy = 0;
    // Reaction-time shifts by valence and points rule (reward, cost, no points).
    int threatReward = 0, threatCost = 0, threatNone = 0;
    int neutralReward = 0, neutralCost = 0, neutralNone = 0;
    int positiveReward = 0, positiveCost = 0, positiveNone = 0;
    // Extra shift on incongruent flanker trials.
    int flankerNeutral = 0, flankerThreat = 0, flankerPositive = 0;
};

struct AttentionDefinition {
    QString name;
    int whatexp = 0;
    QString trials; // the definition's trial list
    QString inst;   // instructions
    int randomize = 0;
    int FixD = 0, PrimeD = 0, MaskD = 0;
    int MinRT = 0, MaxRT = 0;
    int fixt = 0, PtTISI = 0;
    int InputDev = 0, stypes = 0, idiographic = 0, Leaveon = 0, DoubleS = 0, whatisit = 0;
    // Length of the moving accuracy window, 1 ... 100 (a larger value is used as 100).
    int respwindow = 1;
    // The stored value, before any clamping (written to the trial lines as entered).
    int respwindowStored = 1;
    int stmdirection = 1, framewidth = 0, ttype = 0;
    int breakEvery = 0; // column "break"
    int endAfter = 0;   // column "end"
    int rlevelchange = 0, clevelchange = 0, alevelchange = 0, mlevelchange = 0, blevelchange = 0;
    double winaccu = 0;
    QString winaccuText; // as entered
    int autosave = 0, dosound = 0, simulate = 0;
    SimulationParameters sim;
    int EEG = 0;
    int dispcolor = -1, doboxes = -1, boxborder = -1;
    ColourAndSize probecolor, fixationcolor, wordcolor;
};

// Reads the columns the variant named by `whatexp` uses; throws DefinitionError
// naming the definition and column for a value the game cannot use (including a
// response window of 0 or less).
AttentionDefinition readAttentionDefinition(const QString &name, const ColumnLookup &column);

// The rules of the definition's trial list for the variant `whatexp` (1 word cue,
// 2 and 4 flanker, 3 the game), checked when the form opens the run, as every
// task's are at its Start.
kit::TaskSpec attentionSpec(int whatexp);

} // namespace vesk::attention
