#pragma once
// The state of an interpretation-training game that outlives a run: level,
// points, overall reaction times and the answer statistics, with the names under
// which the summary row and the game file keep them; and the number formats of
// the trial line.
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace vesk::crt {

// Kinds of word in the statistics' names: pos, neg, neu, un.
enum Kind { Pos = 0, Neg = 1, Neu = 2, Un = 3 };
inline constexpr int kKinds = 4;

struct Stats {
    using Means = std::array<double, kKinds>;
    using Counts = std::array<int, kKinds>;
    // Yes/no presentations: by the word shown and the answer.
    Means rtY{}, rtN{};
    Counts cY{}, cN{};
    // Two-word presentations, "most related": by the side of the chosen word;
    // R counts the in-range choices whose times make the means.
    Means rtRight{}, rtLeft{};
    Counts cRight{}, cLeft{}, cRightR{}, cLeftR{};
    // The same for "least related" (suffix L).
    Means rtRightL{}, rtLeftL{};
    Counts cRightL{}, cLeftL{}, cRightRL{}, cLeftRL{};
};

// One statistic by its column name ("rtnegY", "CneuleftRL" ...): a mean or a count.
struct StatColumn {
    QString name;
    double *mean = nullptr;
    int *count = nullptr;
};
// Every statistic: yes/no means and counts, right/left means, counts, R counts,
// then the L means, L counts and RL counts.
std::vector<StatColumn> statColumns(Stats &stats);

struct Game {
    int level = 0;
    int levelchange = 0; // pairs of consecutive desired answers toward the next level
    int tottrials = 0;   // trials since the last level change
    int totpoints = 0;
    int ntot = 0; // trials of earlier runs of this game
    int mythreshold = 0;
    double accuracy = 0;
    double overallrt = 0, overallrt2 = 0, overallsd = 0;
    double rnr = 0, apr = 0, negbias = 0;
    Stats stats;
    QStringList scenario = {QString(), QString(), QString()}; // pre, train, post

    // What a new game starts from: statistics, level, points and totals cleared.
    void clearForNewGame();
};

// A number as a fixed-point text rounded to `precision` significant digits with
// `decimals` decimals; more integer digits than `precision` give exponent form.
QString fixedText(double value, int precision, int decimals);
// A text field of a comma-separated line: quoted when it holds a comma or starts
// with a quote, so no field shifts; line breaks become spaces.
QString lineField(const QString &text);

} // namespace vesk::crt
