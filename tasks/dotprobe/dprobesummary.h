#pragma once
// The dot probe's summary rows in "dpsummary": one per saved run, the list of a
// participant's saved games, and a game loaded back to be continued.
#include "data/runrecord.h"
#include "tasks/dotprobe/dprobeengine.h"

#include <QString>
#include <optional>
#include <vector>

namespace vesk::db {
class Database;
}

namespace vesk::dprobe {

inline constexpr const char *kSummaryTable = "dpsummary";
inline constexpr const char *kSummaryName = "DPROBEform"; // the row's "name"

// The condition columns, in Condition order.
inline constexpr const char *kMeanColumns[kConditions] = {"dnt", "dnb", "ndt", "ndb", "nnt", "nnb"};
inline constexpr const char *kCountColumns[kConditions] = {"Ndnt", "Ndnb", "Nndt", "Nndb", "Nnnt", "Nnnb"};

struct SavedGame {
    qint64 rowId = 0;
    QString tdate, veskver;
    int totn = 0;
    int level = 0;
};

class SummaryStore {
  public:
    explicit SummaryStore(db::Database *database) : db_(database) {}
    // Appends the run's row; false when it could not be stored.
    bool save(const Summary &summary, const db::RunContext &context);
    // The participant's saved games, oldest first.
    std::vector<SavedGame> games(const db::RunContext &context);
    // The statistics a saved game continues with.
    std::optional<Stats> load(qint64 rowId);
    bool remove(qint64 rowId);
    // Rows of the participant (the sessions completed).
    int count(const db::RunContext &context);

  private:
    db::Database *db_;
};

} // namespace vesk::dprobe
