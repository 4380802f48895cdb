#pragma once
// Dot-probe trial lists built from threat and neutral words: the balanced,
// disengagement and toward-threat builders, the blinded pre/train/post list with
// its code file, and the negative-priming list. Lines carry the dot-probe task's
// seven fields: top, bottom, probe letter, probe place, pair type, blank interval
// and stimulation level (always 1 here: these lists do not stimulate).
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>

namespace vesk::dplists {

constexpr int kBlankMs = 500;
constexpr int kStimLevel = 1;
constexpr int kNeutralPair = 2, kThreatAbove = 3, kThreatBelow = 4;
constexpr int kNegPrimeMaxWords = 4;
constexpr const char *kCodeFile = "codeforAAT.txt";
constexpr const char *kCodeBalanced = "42";
constexpr const char *kCodeDisengage = "41";
constexpr int kBlindCohorts = 200; // rows of the group-assignment table
constexpr int kBlindPlaces = 10;

enum class Builder { Balanced, Disengagement, TowardThreat };

// One dot-probe list line.
QString line(const QString &top, const QString &bottom, int letter, int place, int type);

// The builder's lines for equal lists (for letter 1 then 2, each pair in turn).
// Unequal lists: nothing (std::nullopt); the caller tells the experimenter.
std::optional<QStringList> build(Builder kind, const QStringList &threat, const QStringList &neutral,
                                 bool neutralPairs);

constexpr const char *kUnequalLists = "The two file need to have the same number of stimuli.";

// The built-in word pairs of the blinded list (threat word, neutral word).
const std::array<std::pair<const char *, const char *>, 24> &blindPairs();

enum class BlindType { Disengagement, Balanced, Blind };
struct BlindResult {
    QStringList lines;
    QString code; // "42", "41" or "" (only the blind type records its training)
    QString error;
    bool ok() const { return error.isEmpty(); }
};
// Pre-test (pairs 1-6, balanced, no neutral pairs), training (pairs 7-18 three
// times), post-test (pairs 19-24). Blind: the group table at experiment number x
// 10 + participant - 1 chooses balanced (1) or disengagement (0) training; an
// experiment number or participant outside the table is refused.
BlindResult blinded(BlindType type, int experiment, int participant);

// Every ordered pair of different words among the first four gives four lines.
QStringList negativePriming(const QStringList &neutral);

} // namespace vesk::dplists
