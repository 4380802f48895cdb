#pragma once
// The scale scores of the examination report, free of widgets: the item vector
// read by column name from an "items" and an "items2" record, and the report's
// scores as a table of (box, label, items added, items taken away, constant).
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <vector>

namespace vesk::analysis::exam {

// The value of every item of a table that has no current record.
inline constexpr int kMissing = -9;
// Items read from "items" (q1 ... Q219) and from "items2" (q301 ... q494).
inline constexpr int kItemsFirst = 1;
inline constexpr int kItemsLast = 219;
inline constexpr int kItems2First = 301;
inline constexpr int kItems2Last = 494;
// The highest item a score may name (distress items are frequency items + 1).
inline constexpr int kHighestItem = 500;

enum class Box { Anxiety, Worry, Social, Trauma, Panic, Obsessive };
inline constexpr int kBoxes = 6;
// Box titles, in Box order; the first four are on "Self report page 1".
extern const char *const kBoxTitles[kBoxes];

struct ScoreDef {
    Box box;
    QString label;
    std::vector<int> plus;  // items added
    std::vector<int> minus; // items taken away
    int constant = 0;
};

// Every score of the report, in the order shown.
const std::vector<ScoreDef> &scoreTable();

class ItemVector {
  public:
    ItemVector() { values_.fill(kMissing); }
    int operator[](int item) const { return item >= 0 && item <= kHighestItem ? values_[item] : kMissing; }
    void set(int item, int value) {
        if (item >= 0 && item <= kHighestItem) values_[static_cast<size_t>(item)] = value;
    }

  private:
    std::array<int, kHighestItem + 1> values_{};
};

struct ItemRead {
    ItemVector q;
    QString error; // a value that is not a number, named by table, record and column
    bool ok() const { return error.isEmpty(); }
};

// A table of an examined file as it was when opened: its columns in stored order
// and its rows in table order.
struct ExamTable {
    QString name;
    QStringList columns;
    std::vector<QVariantList> rows;
    // A column by name, without regard to case; -1 when there is none.
    int column(const QString &name) const;
    QVariant value(int row, const QString &column) const;
};

// A study database file read on a connection of its own, read-only: the tables
// asked for, loaded whole, and the connection closed again. The file is left as
// it was (journal files a read-only open makes are removed again).
struct ExamFile {
    std::vector<ExamTable> tables;
    QString error; // a wrong key, a foreign file or a missing table, in words
    bool ok() const { return error.isEmpty(); }
    const ExamTable *table(const QString &name) const;
};
ExamFile readExamFile(const QString &path, const QByteArray &key, const QStringList &tables);

// One record of a table (row -1 or no table: no current record).
struct ExamRecord {
    const ExamTable *table = nullptr;
    int row = -1;
    bool exists() const { return table && row >= 0 && row < static_cast<int>(table->rows.size()); }
};

// The item vector of an "items" and an "items2" record (a table with no current
// record gives kMissing for its items). Columns are found by name; an empty
// answer counts 0; a fractional value is rounded.
ItemRead readItems(const ExamRecord &items, const ExamRecord &items2);

// The scores of the table for one vector, in table order.
std::vector<int> computeScores(const ItemVector &q);

// A whole table as comma-separated text: a header of column names, then one line
// per row in table order; fields holding a comma, a quote or a line break are
// quoted with inner quotes doubled.
QString tableCsv(const ExamTable &table);

} // namespace vesk::analysis::exam
