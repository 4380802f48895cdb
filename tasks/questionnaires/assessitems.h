#pragma once
// The questionnaire battery as a table: its pages, their items and scales, and
// the "vidrate" column each answer is saved in; the questionnaire stage that a
// finished battery advances. No widget: the form builds its pages from this.
#include <QString>
#include <QStringList>
#include <vector>

namespace vesk::assessitems {

constexpr int kUnanswered = -1;
constexpr int kStageColumn = 50; // vfq50: the participant's questionnaire stage
constexpr int kLastStage = 4;
// Programmes whose battery starts at "SCARED" and advances the stage.
constexpr int kStagedFirst = 170, kStagedLast = 178;

struct Item {
    QString text;
    QStringList columns; // "vfqN" columns receiving the answer (one item may fill two)
};

struct Page {
    QString name; // tab caption
    QString instruction;
    QStringList choices; // scale labels; the answer is the choice's index
    std::vector<Item> items;
    enum class Next { Continue, Done } next = Next::Continue;
};

// Every page in tab order: "PSWQ", "PANAS", "SCARED", "URICA", "URICA2", "COMPUTER USE".
const std::vector<Page> &pages();
int pageIndex(const QString &name);

inline bool staged(int programme) {
    return programme >= kStagedFirst && programme <= kStagedLast;
}
// The stage after a finished battery: 0 -> 1 ... 3 -> 4; 4 and unknown values stay.
int nextStage(int stage);

// Column -> answer for every item of the battery; answers[page][item] as the
// choice index or kUnanswered.
struct Saved {
    QString column;
    int value;
};
std::vector<Saved> answersToColumns(const std::vector<std::vector<int>> &answers);

} // namespace vesk::assessitems
