#pragma once
// Scoring of the attention-training game: validity and range of a reaction time,
// running means and accuracies per trial code and valence, and the bias measures.
#include "tasks/attention/wordset.h"

#include <array>

namespace vesk::attention {

// Standard deviation from a mean and a mean of squares; a variance that rounding
// made slightly negative gives 0.
double standardDeviation(double mean, double meanOfSquares);

// A running mean, mean of squares and standard deviation of reaction times.
struct RunningStat {
    double rt = 0, rt2 = 0, sd = 0;
};

// Per trial code 1 ... 12 (index 0 unused): running mean RT with the number of
// reaction times behind it, running accuracy with the number of responses behind it.
struct CodeTable {
    std::array<double, 13> mean{}, accu{};
    std::array<int, 13> n{}, nA{};
};

// The three valences of one family (all trials, congruent or incongruent flankers).
struct ValenceTables {
    CodeTable neutral, threat, positive;
    CodeTable &of(int valence) {
        return valence == Positive ? positive : valence == Negative ? threat : neutral;
    }
    const CodeTable &of(int valence) const {
        return valence == Positive ? positive : valence == Negative ? threat : neutral;
    }
};

bool isValidRt(double rt, int minRt, int maxRt);

struct RangeInput {
    double rt = 0;
    bool correct = false;
    int minRt = 0, maxRt = 0;
    int level = 0, alevelchange = 0;
    BiasType biasType = BiasType::Neu;
    int sdCutoff = 4;
    int flanker = 9;
    RunningStat overall, congruent, incongruent;
};
// Whether a trial enters the reaction-time statistics.
bool isInRange(const RangeInput &in);

struct BiasMeasures {
    double greenrt = 9999, redrt = 9999;
    double neginvrt = 0, posinvrt = 0, nuinvrt = 0, negvart = 0, posvart = 0, nuvart = 0;
    double posbias = 0, negbias = 0, nubias = 0, totbias = 0, emcont = 0, colorbias = -999;
    double posbias_CF = 0, negbias_CF = 0, nubias_CF = 0, totbias_CF = 0;
    double posbias_IF = 0, negbias_IF = 0, nubias_IF = 0, totbias_IF = 0;
};

struct BiasInput {
    BiasType biasType = BiasType::Neu;
    int cueOffset = 0; // 6 with the uninformative cue
    const ValenceTables *words = nullptr, *congruent = nullptr, *incongruent = nullptr;
    double overallrt = 0;
    int level = 0, alevelchange = 0;
    int flankerTrials = 0; // earlier rounds' congruent + incongruent flanker trials
};
// Updates the measures of the bias type from the running means. Some measures
// change only when their inputs exist, so the previous values are kept otherwise.
void updateBias(const BiasInput &in, BiasMeasures &m);

} // namespace vesk::attention
