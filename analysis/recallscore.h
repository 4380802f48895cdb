#pragma once
// Free-recall scoring of the directed-forgetting lists, free of widgets: the
// studies and their master-list names, the counterbalancing orders, a master list
// read from its picture-store description, the counts of recalled threat,
// neutral and positive words, and the record appended to a results file.
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace vesk::analysis::recall {

// The words of a master list taken into account.
inline constexpr int kMasterWords = 15;
// Word types of a master-list line ("word,type").
inline constexpr int kNeutral = 1;
inline constexpr int kPositive = 2;
inline constexpr int kThreat = 3;

struct Study {
    const char *caption; // "Choose study"
    const char *prefix;  // of its master lists' names
};
inline constexpr Study kStudies[] = {{"GSP(101xxx)", "GSP"}, {"OCD(102xxx)", "OCC"}, {"PDD(103xxx)", "PDD"}};
inline constexpr const char *kListsSeen[] = {"A list seen", "B list seen"};
inline constexpr const char *kConditions[] = {"Remember", "Forget", "Test"};
inline constexpr int kConditionCount = 3;

// The 36 counterbalancing orders ("A1,A2,A3,R,F,T", "A2,A3,A1,R,F,T", ...).
QStringList counterbalancingOrders();
// "GSPA1", "OCCB3" ...: study index, list letter ('A' or 'B'), list number 1..3.
QString masterListName(int study, QChar letter, int list);

struct MasterWord {
    QString word;
    int type = 0;
};
struct MasterList {
    std::vector<MasterWord> words;
    QString error; // a line whose type is not a whole number, named by list and line
    bool ok() const { return error.isEmpty(); }
};
// The first kMasterWords lines of a description; blank lines are passed over.
MasterList parseMasterList(const QString &description, const QString &name);

// The recalled words of the words box: one per line, trimmed.
QStringList recalledWords(const QString &text);
// Lines of the words box as the record counts them (a final line break adds none).
int recalledLineCount(const QString &text);

struct Counts {
    int threat = 0;
    int neutral = 0;
    int positive = 0;
    bool operator==(const Counts &) const = default;
};
// Each recalled word equal to a master word (ignoring case) adds 1 to its type;
// a word recalled twice counts twice.
Counts score(const MasterList &list, const QStringList &recalled);

// The score grid and the code of what was scored under which condition.
class ScoreSheet {
  public:
    // A words file was opened: the code starts again as one blank.
    void restart() { zucode = QStringLiteral(" "); }
    // The counts of list `list` seen as `letter` go into the row of `condition` (0..2).
    void put(int condition, QChar letter, int list, const Counts &counts);
    const Counts &row(int condition) const { return rows_[static_cast<size_t>(condition)]; }

    // The record: file name, path, order, code, the nine counts row by row, the
    // number of recalled-word lines; ends with a line break.
    QString record(const QString &fileName, const QString &path, const QString &order, int lines) const;

    QString zucode = QStringLiteral(" ");

  private:
    std::array<Counts, kConditionCount> rows_{};
};

// Appends a record to a file (created when missing). False with a message in error.
bool appendRecord(const QString &path, const QString &record, QString *error);

} // namespace vesk::analysis::recall
