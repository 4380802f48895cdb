// Validity and range of reaction times, standard deviations and bias measures.
#include "tasks/attention/attentionscoring.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vesk::attention;

// At level 5 only correctness and the open interval between minRt and maxRt count, so 100 and 2000
// both fail. At 12 and 15 the overall band applies with its ends excluded. At 25 and 30, CF and IF
// trials pass far outside it. At 31 a CF trial uses the congruent band, IF the incongruent band
// and Neu the overall band, and IF with flanker 9 fails.
TEST(Scoring, InRangeRules) {
    struct Case {
        int level;
        BiasType type;
        int flanker;
        double rt;
        bool correct, expected;
    };
    // Overall band 300..700, congruent 300..500, incongruent 500..700; alevelchange 20.
    const Case cases[] = {
        {5, BiasType::Neu, 9, 1500, true, true},  {5, BiasType::Neu, 9, 90, true, false},
        {5, BiasType::Neu, 9, 2000, true, false}, {5, BiasType::Neu, 9, 100, true, false},
        {5, BiasType::Neu, 9, 500, false, false}, {12, BiasType::Neu, 9, 750, true, false},
        {12, BiasType::Neu, 9, 650, true, true},  {12, BiasType::Neu, 9, 700, true, false},
        {25, BiasType::CF, 0, 750, true, true},   {30, BiasType::IF, 1, 1900, true, true},
        {15, BiasType::CF, 0, 750, true, false},  {15, BiasType::CF, 0, 650, true, true},
        {31, BiasType::CF, 0, 450, true, true},   {31, BiasType::CF, 0, 650, true, false},
        {31, BiasType::IF, 1, 650, true, true},   {31, BiasType::IF, 1, 450, true, false},
        {31, BiasType::Neu, 1, 450, true, true},  {31, BiasType::Neu, 1, 250, true, false},
        {31, BiasType::IF, 9, 650, true, false},  {31, BiasType::CF, 0, 450, false, false},
    };
    for (const Case &c : cases) {
        RangeInput in;
        in.rt = c.rt;
        in.correct = c.correct;
        in.minRt = 100;
        in.maxRt = 2000;
        in.level = c.level;
        in.alevelchange = 20;
        in.biasType = c.type;
        in.sdCutoff = 4;
        in.flanker = c.flanker;
        // Each band is the first value plus or minus sdCutoff times the third: 500 ± 4·50 gives
        // 300..700, and 400 ± 4·25 gives 300..500.
        in.overall = {500, 0, 50};
        in.congruent = {400, 0, 25};
        in.incongruent = {600, 0, 25};
        EXPECT_EQ(isInRange(in), c.expected)
            << "level " << c.level << " type " << int(c.type) << " rt " << c.rt;
    }
}

TEST(Scoring, StandardDeviationNeverNaN) {
    // The second argument is the mean of squares: sqrt(260000 − 500²) is 100.
    EXPECT_DOUBLE_EQ(standardDeviation(500, 260000), 100);
    const double mean = 0.1 + 0.2;
    // Rounding can push the mean of squares just below the squared mean. The result is then 0, not
    // the root of a negative number.
    EXPECT_EQ(standardDeviation(mean, mean * mean - 1e-12), 0.0);
    EXPECT_EQ(standardDeviation(300, 89999.99), 0.0);
    EXPECT_FALSE(std::isnan(standardDeviation(1e8, 1e16 - 1)));
}

namespace {
// Writes the six means at codes offset+1 to offset+6.
void fill(CodeTable &t, int offset, std::initializer_list<double> six) {
    int k = 1;
    for (double v : six)
        t.mean[static_cast<size_t>(offset + k++)] = v;
}
ValenceTables sampleWords(int offset) {
    ValenceTables w;
    fill(w.neutral, offset, {500, 510, 520, 600, 610, 620});
    fill(w.threat, offset, {480, 490, 500, 670, 680, 690});
    fill(w.positive, offset, {450, 460, 470, 580, 590, 600});
    return w;
}
} // namespace

TEST(Scoring, BiasMeasuresOfEveryType) {
    // Both halves of the code range give the same measures, so cueOffset alone picks which six
    // codes are read.
    for (int offset : {0, 6}) {
        const ValenceTables words = sampleWords(offset);
        const ValenceTables congruent = words;
        ValenceTables incongruent = words;
        for (size_t c = 1; c <= 12; ++c) {
            // Only filled codes are raised, so zero means stay zero and still count as missing.
            if (incongruent.threat.mean[c] != 0) incongruent.threat.mean[c] += 30;
            if (incongruent.positive.mean[c] != 0) incongruent.positive.mean[c] += 20;
        }
        BiasInput in;
        in.cueOffset = offset;
        in.words = &words;
        in.congruent = &congruent;
        in.incongruent = &incongruent;
        in.overallrt = 550;
        in.level = 25;
        in.alevelchange = 20;
        in.flankerTrials = 91;

        BiasMeasures m;
        in.biasType = BiasType::Neu;
        updateBias(in, m);
        // greenrt works out as the mean of codes 1 to 3 over all valences,
        // (500+510+520+480+490+500+450+460+470)/9 = 4380/9. redrt does the same for codes 4 to 6,
        // and colorbias is their difference, 1260/9 = 140.
        EXPECT_NEAR(m.greenrt, 4380.0 / 9, 1e-9);
        EXPECT_NEAR(m.redrt, 5640.0 / 9, 1e-9);
        EXPECT_DOUBLE_EQ(m.neginvrt, 680);
        EXPECT_DOUBLE_EQ(m.posvart, 460);
        // These match neutral minus positive over codes 1 to 3 (510 − 460), threat minus neutral
        // over codes 4 to 6 (680 − 610), and neutral 4–6 minus neutral 1–3 (610 − 510).
        EXPECT_DOUBLE_EQ(m.posbias, 50);
        EXPECT_DOUBLE_EQ(m.negbias, 70);
        EXPECT_DOUBLE_EQ(m.nubias, 100);
        EXPECT_DOUBLE_EQ(m.totbias, -220);
        EXPECT_DOUBLE_EQ(m.emcont, -20);
        EXPECT_NEAR(m.colorbias, 140, 1e-9);
        EXPECT_DOUBLE_EQ(m.posbias_CF, 50);
        EXPECT_DOUBLE_EQ(m.negbias_CF, 70);
        // Incongruent threat is 30 slower, so threat minus neutral over codes 4 to 6 grows from 70
        // to 100.
        EXPECT_DOUBLE_EQ(m.negbias_IF, 100);
        EXPECT_DOUBLE_EQ(m.posbias_IF, 30); // neutral minus a positive that is 20 slower
        EXPECT_DOUBLE_EQ(m.totbias_IF, -230);

        BiasMeasures mean;
        in.biasType = BiasType::Mean;
        updateBias(in, mean);
        EXPECT_DOUBLE_EQ(mean.posbias, 90);
        EXPECT_DOUBLE_EQ(mean.negbias, -130);
        EXPECT_DOUBLE_EQ(mean.nubias, 100);
        EXPECT_DOUBLE_EQ(mean.totbias, 770);
        EXPECT_DOUBLE_EQ(mean.emcont, 220);

        BiasMeasures cf;
        in.biasType = BiasType::CF;
        updateBias(in, cf);
        EXPECT_DOUBLE_EQ(cf.posbias, 50);
        EXPECT_DOUBLE_EQ(cf.negbias, 70);
        EXPECT_DOUBLE_EQ(cf.totbias, -220);
        EXPECT_DOUBLE_EQ(cf.emcont, -20);
        EXPECT_DOUBLE_EQ(cf.negbias_IF, 100);

        BiasMeasures flank;
        in.biasType = BiasType::Flank;
        updateBias(in, flank);
        // These equal the 20 and 30 added to the incongruent tables; neutral was left alone and
        // gives 0.
        EXPECT_DOUBLE_EQ(flank.posbias, 20);
        EXPECT_DOUBLE_EQ(flank.negbias, 30);
        EXPECT_DOUBLE_EQ(flank.nubias, 0);
        EXPECT_DOUBLE_EQ(flank.totbias, 250);
        EXPECT_DOUBLE_EQ(flank.emcont, 50);
        // Too few flanker trials (or not above the flanker level): unchanged.
        BiasMeasures early;
        early.posbias = 7;
        // 91 flanker trials update the measures and 90 do not.
        in.flankerTrials = 90;
        updateBias(in, early);
        EXPECT_DOUBLE_EQ(early.posbias, 7);
    }

    // A measure whose inputs are missing keeps its earlier value.
    ValenceTables words = sampleWords(0);
    words.positive.mean = {};
    const ValenceTables none;
    BiasInput in;
    in.words = &words;
    in.congruent = in.incongruent = &none;
    BiasMeasures m;
    m.posbias = 7;
    m.totbias = 8;
    updateBias(in, m);
    EXPECT_DOUBLE_EQ(m.posbias, 7);
    EXPECT_DOUBLE_EQ(m.totbias, 8);
    // negbias needs only threat and neutral words, so it is still computed as 680 − 610.
    EXPECT_DOUBLE_EQ(m.negbias, 70);
}
