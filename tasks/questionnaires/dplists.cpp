/*
 * Turns threat and neutral word lists into dot-probe list lines. build gives each word pair
 * threat-above and threat-below lines, optionally after two neutral-neutral lines, with the probe
 * places set by the builder kind. blinded runs build over the 24 built-in pairs as a pre-test, a
 * threefold training block and a post-test. negativePriming pairs up neutral words in a separate
 * line format.
 */
#include "tasks/questionnaires/dplists.h"

#include "app/kelpounit.h"

namespace vesk::dplists {

// Example: line("fear", "desk", 1, 2, 3) gives "fear,desk,1,2,3,500,1".
QString line(const QString &top, const QString &bottom, int letter, int place, int type) {
    return QStringLiteral("%1,%2,%3,%4,%5,%6,%7")
        .arg(top, bottom)
        .arg(letter)
        .arg(place)
        .arg(type)
        .arg(kBlankMs)
        .arg(kStimLevel);
}

std::optional<QStringList> build(Builder kind, const QStringList &threat, const QStringList &neutral,
                                 bool neutralPairs) {
    // Two empty lists count as equal and give an empty list, not nullopt.
    if (threat.size() != neutral.size()) return std::nullopt;
    // Probe places of the two threat-above and the two threat-below lines.
    int above[2] = {1, 2}, below[2] = {1, 2};
    // The comma operator sets all four places. Disengagement probes place 2 on threat-above lines
    // and place 1 on threat-below lines; toward-threat does the reverse; balanced keeps both
    // places for each.
    if (kind == Builder::Disengagement) above[0] = above[1] = 2, below[0] = below[1] = 1;
    if (kind == Builder::TowardThreat) above[0] = above[1] = 1, below[0] = below[1] = 2;
    QStringList out;
    // All pairs with letter 1 come before all pairs with letter 2. With neutral pairs, three word
    // pairs give 2 x 3 x 6 = 36 lines.
    for (int v = 1; v <= 2; ++v)
        for (qsizetype j = 0; j < threat.size(); ++j) {
            const QString &t = threat[j], &n = neutral[j];
            if (neutralPairs) {
                out << line(n, n, v, 1, kNeutralPair);
                out << line(n, n, v, 2, kNeutralPair);
            }
            for (int p : above)
                out << line(t, n, v, p, kThreatAbove);
            for (int p : below)
                out << line(n, t, v, p, kThreatBelow);
        }
    return out;
}

const std::array<std::pair<const char *, const char *>, 24> &blindPairs() {
    static const std::array<std::pair<const char *, const char *>, 24> pairs = {{
        {"bathroom", "flounder"}, {"mat", "magazine"},       {"skirts", "journal"},
        {"pots", "ornament"},     {"plates", "poetry"},      {"clothes", "curtain"},
        {"hangers", "toast"},     {"shoes", "stereo"},       {"pants", "ribbon"},
        {"bedroom", "flowerpot"}, {"forks", "bookcase"},     {"spoons", "ceiling"},
        {"shampoo", "raisin"},    {"toothpaste", "chimney"}, {"disorganized", "trout"},
        {"junk", "plant"},        {"wrinkle", "pillow"},     {"messy", "flour"},
        {"untidy", "asparagus"},  {"cabinets", "mirror"},    {"wrong", "dandelion"},
        {"drawers", "factory"},   {"dirty", "hardware"},     {"kitchen", "food"},
    }};
    return pairs;
}

namespace {

// Both bounds are 1-based and inclusive, so pairsFrom(7, 18) reads entries 6 to 17; the two lists
// always have the same length.
std::pair<QStringList, QStringList> pairsFrom(int first, int last) {
    QStringList t, n;
    for (int i = first; i <= last; ++i) {
        t << QString::fromLatin1(blindPairs()[static_cast<size_t>(i - 1)].first);
        n << QString::fromLatin1(blindPairs()[static_cast<size_t>(i - 1)].second);
    }
    return {t, n};
}

QStringList run(Builder kind, const std::pair<QStringList, QStringList> &words, bool neutralPairs) {
    // The optional always holds a value here, because pairsFrom never yields unequal lists.
    return *build(kind, words.first, words.second, neutralPairs);
}

} // namespace

BlindResult blinded(BlindType type, int experiment, int participant) {
    BlindResult r;
    Builder training = type == BlindType::Balanced ? Builder::Balanced : Builder::Disengagement;
    if (type == BlindType::Blind) {
        if (experiment < 0 || experiment >= kBlindCohorts || participant < 1 || participant > kBlindPlaces) {
            r.error =
                QStringLiteral("The experiment number must be 0 to %1 and the participant number 1 to %2.")
                    .arg(kBlindCohorts - 1)
                    .arg(kBlindPlaces);
            return r;
        }
        // Experiment 123 with participant 4 reads entry 1233. Only an entry of 1 chooses balanced
        // training.
        const int entry = ranarray[static_cast<size_t>(experiment * kBlindPlaces + participant - 1)];
        training = entry == 1 ? Builder::Balanced : Builder::Disengagement;
        r.code = QString::fromLatin1(entry == 1 ? kCodeBalanced : kCodeDisengage);
    }
    // The neutral-pair setting of the pre-test stays for the rest of the list.
    r.lines << run(Builder::Balanced, pairsFrom(1, 6), false);
    const auto train = pairsFrom(7, 18);
    for (int i = 0; i < 3; ++i)
        r.lines << run(training, train, false);
    // The whole list holds 48 pre-test lines, 3 x 96 training lines and 48 post-test lines, 384 in
    // all.
    r.lines << run(Builder::Balanced, pairsFrom(19, 24), false);
    return r;
}

QStringList negativePriming(const QStringList &neutral) {
    // At most four words take part.
    const int c = static_cast<int>(std::min<qsizetype>(neutral.size(), kNegPrimeMaxWords));
    QStringList out;
    for (int k = 0; k < c; ++k)
        for (int j = 0; j < c; ++j) {
            // Words are compared by text, so a repeated word is never paired with its own copy.
            if (neutral[j] == neutral[k]) continue;
            // Each ordered pair gives four lines, one per delay and place: four distinct words
            // give 12 pairs and 48 lines.
            for (const char *d : {"100", "300"})
                for (const char *place : {"top", "bottom"})
                    out << QStringLiteral("%1,%2,%3,%4,$0000FF,$00FF00,66,66,")
                               .arg(neutral[j], neutral[k], QLatin1String(d), QLatin1String(place));
        }
    return out;
}

} // namespace vesk::dplists
