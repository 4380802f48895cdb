#pragma once
// A dataset over one table (rows in table order = insertion order) with a current
// row, the edit states of a data-entry form, and fields read and written by name;
// a data source that tells bound controls when the row or a field changes.
//
//   Dataset &t = *DBform->ABSTable7;          // "regs"
//   if (t.open() && t.locate("username", name)) {
//       t.edit();
//       t.fieldByName("progt").setInteger(150);
//       t.post();                              // one transaction
//   }
//
// Every write is posted in its own transaction. Errors are reported once, as a
// message box through the dialog seam, and the call returns false.
#include "data/database.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace vesk::db {

class Dataset;

enum class DatasetState { Inactive, Browse, Edit, Insert };
enum class Match { Exact, Prefix }; // Prefix: case-sensitive start of a text column

// One column of the current row.
class Field {
  public:
    Field(Dataset *owner, int index) : owner_(owner), index_(index) {}

    const Column &column() const;
    QString name() const { return column().name; }
    ColumnType type() const { return column().type; }

    bool isNull() const;
    QVariant value() const;
    // Text of the value: numbers as the shortest exact form with a point, dates in
    // the fixed date-time format; null gives "".
    QString asString() const;
    // Conversions; 0 / 0.0 / invalid when the value cannot be converted.
    qint64 asInteger() const;
    double asFloat() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;
    bool asBoolean() const { return asInteger() != 0; }
    // The same, telling a failed conversion apart from a real 0.
    std::optional<qint64> toInteger() const;
    std::optional<double> toFloat() const;

    // Setting a field of a browsed row puts the dataset into edit state first.
    // Text is cut to the column's size; "" stores null in numeric and date columns.
    void setString(const QString &text);
    void setInteger(qint64 v);
    void setFloat(double v);
    void setDateTime(const QDateTime &when);
    void setBytes(const QByteArray &bytes);
    void setBoolean(bool v) { setInteger(v ? 1 : 0); }
    void setValue(const QVariant &v);
    void clear() { setValue(QVariant()); }

  private:
    Dataset *owner_;
    int index_;
};

class Dataset : public QObject {
    Q_OBJECT
  public:
    explicit Dataset(QObject *parent = nullptr);
    ~Dataset() override;

    Database *database() const { return db_; }
    void setDatabase(Database *db);
    QString tableName() const { return table_; }
    // Changing the table closes the dataset.
    void setTableName(const QString &table);
    // Kept for the forms that ask for it; the database has one user anyway.
    bool exclusive() const { return exclusive_; }
    void setExclusive(bool on) { exclusive_ = on; }

    bool open();
    // The same without any message (lastError() says why): for opening tables
    // at start-up, where a missing study is passed over silently.
    bool tryOpen();
    // A quiet dataset reports nothing itself: its caller reads lastError() and
    // reports once. Returns the previous setting.
    bool setQuiet(bool quiet) {
        const bool previous = quiet_;
        quiet_ = quiet;
        return previous;
    }
    void close();
    bool isOpen() const { return state_ != DatasetState::Inactive; }
    bool active() const { return isOpen(); }
    DatasetState state() const { return state_; }
    bool isEditing() const { return state_ == DatasetState::Edit || state_ == DatasetState::Insert; }
    bool modified() const;

    // Navigation. A pending edit is posted first.
    bool first();
    bool last();
    bool next();
    bool prior();
    bool moveBy(int rows);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty();
    int recordCount();
    int recNo() const { return pos_ + 1; } // 1-based; 0 when there is no row
    bool setRecNo(int recNo);
    qint64 rowId() const; // SQLite rowid of the current row; 0 when none or new
    bool gotoRowId(qint64 rowId);

    // The first row in table order whose columns match; it becomes current.
    // Not found: the current row stays and false is returned.
    bool locate(const QString &column, const QVariant &value, Match match = Match::Exact);
    bool locate(const QStringList &columns, const QVariantList &values, Match match = Match::Exact);

    // Editing.
    bool insert(); // a new row (stored at the end of the table on post)
    bool append() { return insert(); }
    bool edit();
    bool post();
    void cancel();
    bool remove(); // deletes the current row
    bool refresh();

    // Fields of the current row.
    int fieldCount() const { return static_cast<int>(columns_.size()); }
    const std::vector<Column> &columns() const { return columns_; }
    QStringList fieldNames() const;
    int fieldIndex(const QString &name) const; // -1 when there is no such column
    Field &fields(int index) { return *fields_[static_cast<size_t>(index)]; }
    // A missing column is reported and a detached null field returned.
    Field &fieldByName(const QString &name);
    Field *findField(const QString &name);

    // A whole column of the table in table order (for lists, grids, exports).
    QVariantList columnValues(const QString &column);
    // Any cell by row position (0-based) without moving the current row.
    QVariant cell(int row, int column);

    QString lastError() const { return error_; }

    // Used by Field.
    const QVariant &currentValue(int index) const { return values_[static_cast<size_t>(index)]; }
    void setCurrentValue(int index, const QVariant &v);

  Q_SIGNALS:
    void opened();
    void closed();
    // The current row moved, or its values were reloaded.
    void recordChanged();
    void fieldChanged(int index);
    void stateChanged(vesk::db::DatasetState state);
    // Before a post: bound controls write their pending text now.
    void aboutToPost();

  private:
    bool checkBrowseMode();
    bool checkOpen();
    bool syncRows(); // reloads the row list when the table changed elsewhere
    bool loadRowIds();
    void loadCurrent();
    void setPosition(int pos);
    void setState(DatasetState s);
    bool fail(const QString &message);

    Database *db_ = nullptr;
    QString table_;
    bool exclusive_ = false;
    DatasetState state_ = DatasetState::Inactive;
    std::vector<Column> columns_;
    std::vector<std::unique_ptr<Field>> fields_;
    std::unique_ptr<Column> nullColumn_;
    std::unique_ptr<Field> nullField_;
    std::vector<qint64> rowIds_;
    quint64 generation_ = 0;
    int pos_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    std::vector<QVariant> values_;
    std::vector<QVariant> saved_; // row values before an edit, for cancel
    std::vector<bool> changed_;
    int nullFieldIndex_ = -1;
    QString error_;
    bool quiet_ = false;
    friend class Field;
};

// Connects data-aware controls to a dataset; the dataset can be swapped.
class DataSource : public QObject {
    Q_OBJECT
  public:
    explicit DataSource(QObject *parent = nullptr);
    Dataset *dataSet() const { return dataSet_; }
    void setDataSet(Dataset *dataSet);

  Q_SIGNALS:
    void recordChanged();
    void fieldChanged(int index);
    void stateChanged(vesk::db::DatasetState state);
    void aboutToPost();
    void dataSetChanged();

  private:
    Dataset *dataSet_ = nullptr;
    QList<QMetaObject::Connection> links_;
};

// How database errors reach the user: the user interface installs a reporter (a
// message box through the dialog seam); until then they go to the log. Tests may
// replace it; nullptr restores the log.
using ErrorReporter = void (*)(const QString &message);
ErrorReporter setErrorReporter(ErrorReporter reporter);
bool errorReporterInstalled();
void reportError(const QString &message);

// Keeps a dataset quiet for a scope (logic that returns its errors to the caller).
class QuietScope {
  public:
    explicit QuietScope(Dataset &d) : d_(d), previous_(d.setQuiet(true)) {}
    ~QuietScope() { d_.setQuiet(previous_); }
    QuietScope(const QuietScope &) = delete;
    QuietScope &operator=(const QuietScope &) = delete;

  private:
    Dataset &d_;
    bool previous_;
};

} // namespace vesk::db
