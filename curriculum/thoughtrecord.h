#pragma once
// The session's assignment: a thought record kept in the participant's "assess"
// rows (date and time, situation, emotion, SUDS, automatic thought, rational
// response), its pick lists, its printed layout, and the table model the
// assignment screen's grid edits.
#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

namespace vesk::db {
class Dataset;
class RunRecord;
struct RunContext;
} // namespace vesk::db

namespace vesk::thoughtrecord {

constexpr int kColumns = 6;

struct ColumnInfo {
    const char *name;        // "assess" column
    const char *title;       // grid header
    const char *printHeader; // header of the printed list
    int printWidth;          // characters in the printed line
};
const std::array<ColumnInfo, kColumns> &columns();

// The choices offered in a column's cells (empty for the date and time).
QStringList pickList(int column);

using Row = std::array<QString, kColumns>;
// The printed list: a header line, a dash line, then one line per row, each
// field cut or padded to its width and the fields separated by one space.
QStringList printLines(const std::vector<Row> &rows);

// The participant's thought-record rows of "assess": those with any entry, and
// the rows inserted through the model. Edits are stored as they are made.
class Model : public QAbstractTableModel {
  public:
    explicit Model(QObject *parent = nullptr);
    ~Model() override;

    // Reads the rows of the participant in `who` from the study's "assess".
    bool load(const db::RunContext &who);
    // "Insert a row": a new row stamped with the participant, session, date and
    // version, stored at once; it becomes the current row.
    bool insertRecord(const db::RunContext &who);
    // Sets "edate" of the current row (the one inserted last) to now.
    bool finishCurrent();
    void clear();
    qint64 currentRowId() const;

    std::vector<Row> rowsForPrint() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

  private:
    struct Entry {
        qint64 rowId = 0;
        Row values;
    };
    std::vector<Entry> rows_;
    std::unique_ptr<db::Dataset> assess_;
    std::unique_ptr<db::RunRecord> current_;
};

} // namespace vesk::thoughtrecord
