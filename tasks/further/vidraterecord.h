#pragma once
// The video rating's row of "vidrate": the signed-in participant's row prepared
// by the video lesson (the last of theirs with no "edate" yet), or a stamped row
// of its own when none was prepared; then the answers saved into it once.
#include "data/runrecord.h"

#include <QString>
#include <array>

namespace vesk::db {
class Dataset;
}

namespace vesk::vidrate {

constexpr int kQuestions = 6;
constexpr int kUnanswered = -1;
// Choice columns in question order, and the four text columns.
const std::array<const char *, kQuestions> &choiceColumns();
const std::array<const char *, 4> &textColumns(); // whyrec, maintop1 ... maintop3

struct Answers {
    std::array<int, kQuestions> choices{kUnanswered, kUnanswered, kUnanswered,
                                        kUnanswered, kUnanswered, kUnanswered};
    std::array<QString, 4> texts; // why, and the three main points
};

// Finds or inserts the participant's row, sets its "edate" to now and stores
// it; returns its rowid, or 0 (after a message) when the table cannot be used.
qint64 openRatingRow(db::Dataset &vidrate, const db::RunContext &who, int programme);
// Writes the answers into that row and stores it; false when the row is gone.
bool saveRating(db::Dataset &vidrate, qint64 row, const Answers &answers);

} // namespace vesk::vidrate
