/*
 * Decides which reaction times enter the statistics and turns the per-code running means into bias
 * measures. isInRange requires a correct answer with a valid RT, then narrows by level to a band
 * of SDs around a running mean. updateBias reads codes 1 to 6 or, with cue offset 6, codes 7 to
 * 12, and writes only the measures its bias type reaches.
 */
#include "tasks/attention/attentionscoring.h"

#include "app/kelpounit.h"

#include <cmath>
#include <vector>

namespace vesk::attention {

// Variance is the mean of squares minus the squared mean: mean 500 and mean of squares 252500 give
// 2500 and an SD of 50.
double standardDeviation(double mean, double meanOfSquares) {
    const double variance = meanOfSquares - mean * mean;
    return variance > 0 ? std::sqrt(variance) : 0.0;
}

// Both bounds are exclusive: with 150 and 2000, an RT of exactly 150 is invalid.
bool isValidRt(double rt, int minRt, int maxRt) {
    return minRt < rt && rt < maxRt;
}

namespace {
// A strict band of cutoff SDs around the mean, so sd 0 admits nothing. Mean 500, sd 50, cutoff 2
// accepts only 400 < rt < 600.
bool withinBand(double rt, const RunningStat &s, int cutoff) {
    return s.rt - cutoff * s.sd < rt && rt < s.rt + cutoff * s.sd;
}
} // namespace

bool isInRange(const RangeInput &in) {
    if (!in.correct || !isValidRt(in.rt, in.minRt, in.maxRt)) return false;
    const bool flankerType = isFlankerBias(in.biasType);
    // More than ten levels past alevelchange, a flanker-type game checks each trial against its
    // own family; a flanker value other than 0 or 1 never enters.
    if (flankerType && in.level > in.alevelchange + 10) {
        if (in.flanker == 0) return withinBand(in.rt, in.congruent, in.sdCutoff);
        if (in.flanker == 1) return withinBand(in.rt, in.incongruent, in.sdCutoff);
        return false;
    }
    if (in.level < 10) return true;
    if (withinBand(in.rt, in.overall, in.sdCutoff) && (in.level <= in.alevelchange || !flankerType))
        return true;
    // In the ten levels after alevelchange, a flanker-type game takes any correct, valid RT, band
    // or not: alevelchange 20 and level 25 enter here.
    return flankerType && in.alevelchange < in.level && in.level <= in.alevelchange + 10;
}

namespace {
struct Means {
    const CodeTable &t;
    int b;
    // Shifts code k by the cue offset: k 4 with b 6 reads code 10.
    double operator[](int k) const { return t.mean[static_cast<size_t>(k + b)]; }
    // Mean of codes from ... from+2 (plain mean, empty means count as 0).
    double mean3(int from) const { return ((*this)[from] + (*this)[from + 1] + (*this)[from + 2]) / 3.0; }
};

double nz(std::initializer_list<double> values) {
    return static_cast<double>(non_zero_mean(std::vector<double>(values)));
}

// Mean over k = 1..3 of f(k).
template <typename F> double overK(F f) {
    return (f(1) + f(2) + f(3)) / 3.0;
}

// pos is neutral minus positive on codes 1 to 3. neg is threat minus neutral on codes 4 to 6. nu
// is neutral on 4 to 6 minus neutral on 1 to 3. tot is positive on 1 to 3 minus threat on 4 to 6.
void flankerFamily(const ValenceTables &t, int b, double &pos, double &neg, double &nu, double &tot) {
    const Means N{t.neutral, b}, T{t.threat, b}, P{t.positive, b};
    pos = overK([&](int k) { return N[k] - P[k]; });
    neg = overK([&](int k) { return T[k + 3] - N[k + 3]; });
    nu = overK([&](int k) { return N[k + 3] - N[k]; });
    tot = overK([&](int k) { return P[k] - T[k + 3]; });
}
} // namespace

void updateBias(const BiasInput &in, BiasMeasures &m) {
    const int b = in.cueOffset;
    const Means N{in.words->neutral, b}, T{in.words->threat, b}, P{in.words->positive, b};
    const auto flankerMeasures = [&] {
        flankerFamily(*in.congruent, b, m.posbias_CF, m.negbias_CF, m.nubias_CF, m.totbias_CF);
        flankerFamily(*in.incongruent, b, m.posbias_IF, m.negbias_IF, m.nubias_IF, m.totbias_IF);
    };
    switch (in.biasType) {
    case BiasType::Neu:
    case BiasType::Neg:
    case BiasType::Pos:
    case BiasType::Plc: {
        m.greenrt = nz({T[1], T[2], T[3], P[1], P[2], P[3], N[1], N[2], N[3]});
        m.redrt = nz({T[4], T[5], T[6], P[4], P[5], P[6], N[4], N[5], N[6]});
        m.neginvrt = nz({T[4], T[5], T[6]});
        m.posinvrt = nz({P[4], P[5], P[6]});
        m.nuinvrt = nz({N[4], N[5], N[6]});
        m.negvart = nz({T[1], T[2], T[3]});
        m.posvart = nz({P[1], P[2], P[3]});
        m.nuvart = nz({N[1], N[2], N[3]});
        // A measure is replaced only when both inputs are nonzero, so missing data keeps the last
        // value.
        if (m.nuvart != 0 && m.posvart != 0) m.posbias = m.nuvart - m.posvart;
        if (m.neginvrt != 0 && m.nuinvrt != 0) m.negbias = m.neginvrt - m.nuinvrt;
        if (m.nuinvrt != 0 && m.nuvart != 0) m.nubias = m.nuinvrt - m.nuvart;
        if (m.posvart != 0 && m.neginvrt != 0) m.totbias = m.posvart - m.neginvrt;
        if (m.posbias != -9999 && m.negbias != -9999) m.emcont = m.posbias - m.negbias;
        if (m.redrt != 0 && m.greenrt != 0) m.colorbias = m.redrt - m.greenrt;
        flankerMeasures();
        break;
    }
    case BiasType::Mean:
        m.posbias = in.overallrt - P.mean3(1);
        m.negbias = in.overallrt - T.mean3(4);
        m.nubias = overK([&](int k) { return N[k + 3] - N[k]; });
        m.totbias = in.overallrt - overK([&](int k) { return P[k] - T[k + 3]; });
        m.emcont = m.posbias - m.negbias;
        break;
    case BiasType::Flank:
        // Changes only past alevelchange and after at least 91 earlier flanker trials. Each
        // measure is incongruent minus congruent, and emcont adds instead of subtracting.
        if (in.level > in.alevelchange && in.flankerTrials >= 91) {
            const Means CF{in.congruent->neutral, b}, TCF{in.congruent->threat, b},
                PCF{in.congruent->positive, b};
            const Means IF{in.incongruent->neutral, b}, TIF{in.incongruent->threat, b},
                PIF{in.incongruent->positive, b};
            m.posbias = PIF.mean3(1) - PCF.mean3(1);
            m.negbias = TIF.mean3(4) - TCF.mean3(4);
            m.nubias = IF.mean3(1) - CF.mean3(1);
            m.totbias = TIF.mean3(4) - PCF.mean3(1);
            m.emcont = m.posbias + m.negbias;
        }
        break;
    case BiasType::CF:
    case BiasType::IF:
        m.posbias = overK([&](int k) { return N[k] - P[k]; });
        m.negbias = overK([&](int k) { return T[k + 3] - N[k + 3]; });
        m.nubias = overK([&](int k) { return N[k + 3] - N[k]; });
        m.totbias = overK([&](int k) { return P[k] - T[k + 3]; });
        m.emcont = m.posbias - m.negbias;
        flankerMeasures();
        break;
    }
}

} // namespace vesk::attention
