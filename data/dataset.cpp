/*
 * Gives record-at-a-time access to one table: Dataset keeps the ascending list of rowids, a cursor
 * position into it and a buffer holding the current row's values, read with one SELECT per move.
 * Field objects are handles holding a column index; reading goes to the buffer, and writing puts
 * the dataset into edit or insert state and marks the column changed. post writes only the changed
 * columns with INSERT or UPDATE and bumps the table's generation, and each navigation first posts
 * or cancels a pending edit and reloads the rowid list when another writer changed the table.
 * DataSource forwards one dataset's signals to views, and errors go through one replaceable
 * reporter function.
 */
#include "data/dataset.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace vesk::db {
namespace {
// Until the user interface installs its own, errors go to the log.
void logError(const QString &message) {
    qWarning("VESK database: %s", qPrintable(message));
}
// The one reporter shared by all datasets; setErrorReporter swaps it, and passing null restores
// logging.
ErrorReporter g_reporter = &logError;

// Null or invalid gives no value. Doubles are rounded to nearest, e.g. 2.5 gives 3, and rejected
// when not finite or beyond about ±9.2e18 so the cast cannot overflow qint64. Other types go
// through their trimmed text, so " 42 " gives 42 while "4.2" gives nothing.
std::optional<qint64> integerOf(const QVariant &v) {
    if (v.isNull() || !v.isValid()) return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        return v.toLongLong();
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return std::nullopt;
        return static_cast<qint64>(std::llround(d));
    }
    default: {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok) return n;
        return std::nullopt;
    }
    }
}

// Integers and booleans widen directly; text that is not a number, such as "1,5", gives no value.
std::optional<double> floatOf(const QVariant &v) {
    if (v.isNull() || !v.isValid()) return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
    case QMetaType::Double:
        return v.toDouble();
    default: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok); // C locale: a point
        if (ok) return d;
        return std::nullopt;
    }
    }
}
} // namespace

// The reporter in place is returned so the caller can put it back later.
ErrorReporter setErrorReporter(ErrorReporter reporter) {
    ErrorReporter previous = g_reporter;
    g_reporter = reporter ? reporter : &logError;
    return previous;
}

// True once anything but the default logger is installed.
bool errorReporterInstalled() {
    return g_reporter != &logError;
}

void reportError(const QString &message) {
    g_reporter(message);
}

// ---------------------------------------------------------------- Field

const Column &Field::column() const {
    // A field made for a missing column has index -1 and gets a default Column: empty name, type
    // Memo, size 0.
    if (index_ < 0) return *owner_->nullColumn_;
    return owner_->columns_[static_cast<size_t>(index_)];
}

// Reads the dataset's buffer for the current row, not the table, so unposted edits show; index -1
// reads as null.
QVariant Field::value() const {
    return index_ < 0 ? QVariant() : owner_->currentValue(index_);
}

bool Field::isNull() const {
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

// Doubles print with 15 significant digits, so 0.1 shows as 0.1 and not as a longer binary
// expansion; bytes are read as UTF-8 and null gives an empty string.
QString Field::asString() const {
    const QVariant v = value();
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

std::optional<qint64> Field::toInteger() const {
    return integerOf(value());
}
std::optional<double> Field::toFloat() const {
    return floatOf(value());
}
// Null or unconvertible values become 0 here; toInteger tells them apart.
qint64 Field::asInteger() const {
    return toInteger().value_or(0);
}
double Field::asFloat() const {
    return toFloat().value_or(0.0);
}
// Parsed from the text form, so text in any other format gives an invalid QDateTime.
QDateTime Field::asDateTime() const {
    return parseDateTimeText(asString());
}

// Bytes are returned as stored; any other non-null value comes back as its UTF-8 text.
QByteArray Field::asBytes() const {
    const QVariant v = value();
    if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
    return isNull() ? QByteArray() : asString().toUtf8();
}

void Field::setString(const QString &text) {
    const ColumnType t = type();
    // A sized text column keeps only the first size characters, e.g. size 3 stores "abc" for
    // "abcdef".
    if ((t == ColumnType::Text || t == ColumnType::FixedText) && column().size > 0) {
        setValue(text.left(column().size));
    } else if (isNumericType(t) || isDateType(t)) {
        // Blank text in a numeric or date column stores NULL rather than zero.
        if (text.trimmed().isEmpty()) {
            setValue(QVariant());
        } else if (t == ColumnType::Float) {
            const auto d = floatOf(text);
            setValue(d ? QVariant(*d) : QVariant(text)); // unconvertible text is kept as typed
        } else if (isNumericType(t)) {
            const auto n = integerOf(text);
            // Integer-like columns, Boolean included, store the parsed number, so "7" stores 7;
            // "2.5" does not parse as an integer and is stored as the text itself.
            setValue(n ? QVariant(*n) : QVariant(text));
        } else {
            // Date columns store the text as given, without checking it against the date format.
            setValue(text);
        }
    } else if (isBinaryType(t)) {
        // Binary columns receive the text's UTF-8 bytes.
        setValue(text.toUtf8());
    } else {
        setValue(text);
    }
}

// Float columns take the value as a double; text and date columns take its decimal text through
// setString, so a text size limit applies; other columns take the integer.
void Field::setInteger(qint64 v) {
    if (type() == ColumnType::Float)
        setValue(static_cast<double>(v));
    else if (isTextType(type()) || isDateType(type()))
        setString(QString::number(v));
    else
        setValue(v);
}

// Integer-like columns get the rounded value, e.g. 2.6 stores 3. Text, date and binary columns go
// through setString with 15-digit text, so binary columns end up holding UTF-8 bytes.
void Field::setFloat(double v) {
    if (isNumericType(type()) && type() != ColumnType::Float)
        setValue(static_cast<qint64>(std::llround(v)));
    else if (type() == ColumnType::Float)
        setValue(v);
    else
        setString(QString::number(v, 'g', 15));
}

void Field::setDateTime(const QDateTime &when) {
    setString(dateTimeText(when));
}

// A null QByteArray stores NULL, while an empty but non-null one stores zero bytes.
void Field::setBytes(const QByteArray &bytes) {
    setValue(bytes.isNull() ? QVariant() : QVariant(bytes));
}

void Field::setValue(const QVariant &v) {
    if (index_ < 0) return; // a missing column was already reported
    owner_->setCurrentValue(index_, v);
}

// ---------------------------------------------------------------- Dataset

Dataset::Dataset(QObject *parent) : QObject(parent) {
    // The column and field returned for a name that is not found; their index -1 makes reads null
    // and writes ignored.
    nullColumn_ = std::make_unique<Column>();
    nullField_ = std::make_unique<Field>(this, -1);
}

Dataset::~Dataset() = default;

// Switching databases closes the dataset first. When the database object is destroyed the dataset
// drops the pointer and goes inactive without emitting any signal.
void Dataset::setDatabase(Database *db) {
    if (db == db_) return;
    close();
    db_ = db;
    if (db)
        connect(db, &QObject::destroyed, this, [this] {
            db_ = nullptr;
            state_ = DatasetState::Inactive;
        });
}

// A new table name closes the dataset; open must be called again.
void Dataset::setTableName(const QString &table) {
    if (table == table_) return;
    close();
    table_ = table;
}

// Returns false so callers can write return fail(...); the message is kept in error_ even when
// reporting is off.
bool Dataset::fail(const QString &message) {
    error_ = message;
    if (!quiet_) reportError(message);
    return false;
}

// open with reporting turned off, for callers that handle a missing table themselves; the reason
// stays in error_.
bool Dataset::tryOpen() {
    quiet_ = true;
    const bool ok = open();
    quiet_ = false;
    return ok;
}

bool Dataset::open() {
    if (isOpen()) return true;
    if (!db_) return fail(QStringLiteral("Table \"%1\" has no database.").arg(table_));
    if (!db_->isConnected()) {
        // Told once per database: a missing study must not bury the user in boxes.
        error_ = db_->unavailableMessage();
        // The flag is a dynamic property of the Database object, shared by every dataset on it, so
        // only the first dataset to find it closed reports.
        if (!quiet_ && !db_->property("vesk_unavailable_told").toBool()) {
            db_->setProperty("vesk_unavailable_told", true);
            reportError(error_);
        }
        return false;
    }
    if (!db_->tableExists(table_))
        return fail(QStringLiteral("Table \"%1\" does not exist in \"%2\".")
                        .arg(table_, QFileInfo(db_->fileName()).fileName()));
    const auto columns = db_->columns(table_);
    // Columns match on name, type and size; std::equal runs only when the counts agree.
    const bool sameColumns =
        columns.size() == columns_.size() &&
        std::equal(columns.begin(), columns.end(), columns_.begin(), [](const Column &a, const Column &b) {
            return a.name == b.name && a.type == b.type && a.size == b.size;
        });
    // Fields handed out earlier stay valid when the same table is opened again.
    if (!sameColumns) {
        columns_ = columns;
        fields_.clear();
        for (int i = 0; i < static_cast<int>(columns_.size()); ++i)
            fields_.push_back(std::make_unique<Field>(this, i));
    }
    // The buffer and change marks are sized to the columns before loadCurrent fills them.
    values_.assign(columns_.size(), QVariant());
    changed_.assign(columns_.size(), false);
    if (!loadRowIds()) return fail(error_);
    setState(DatasetState::Browse);
    // Opening starts on the first row with bof set; on an empty table the position is -1 and eof
    // is set as well.
    pos_ = rowIds_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = rowIds_.empty();
    loadCurrent();
    Q_EMIT opened();
    Q_EMIT recordChanged();
    return true;
}

void Dataset::close() {
    if (!isOpen()) return;
    if (isEditing()) cancel();
    setState(DatasetState::Inactive);
    rowIds_.clear();
    pos_ = -1;
    eof_ = bof_ = true;
    values_.assign(columns_.size(), QVariant());
    Q_EMIT closed();
    Q_EMIT recordChanged();
}

bool Dataset::checkOpen() {
    if (isOpen()) return true;
    error_ = QStringLiteral("Table \"%1\" is not open.").arg(table_);
    return false;
}

// Rowids are read in ascending order, which each lower_bound search in this file relies on. The
// generation is recorded only on success, marking the list as current.
bool Dataset::loadRowIds() {
    rowIds_.clear();
    Statement q(*db_, QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(quoteName(table_)));
    while (q.next())
        rowIds_.push_back(q.value(0).toLongLong());
    if (!q.error().isEmpty()) {
        error_ = q.error();
        return false;
    }
    generation_ = db_->generation(table_);
    return true;
}

// Reloads only while browsing and only when the table's generation moved since this dataset last
// read it. The cursor stays on the same rowid if it is still there, else on the next higher one,
// else on the last row: with rows 1, 3, 5 on row 5 and row 5 deleted elsewhere, the list becomes
// 1, 3 and the cursor lands on row 3.
bool Dataset::syncRows() {
    if (!isOpen() || !db_ || !db_->isConnected()) return false;
    if (state_ != DatasetState::Browse || db_->generation(table_) == generation_) return true;
    const qint64 current = rowId();
    if (!loadRowIds()) return false;
    const auto it = std::lower_bound(rowIds_.begin(), rowIds_.end(), current);
    if (rowIds_.empty())
        pos_ = -1;
    else if (it != rowIds_.end() && *it == current)
        pos_ = static_cast<int>(it - rowIds_.begin());
    else
        pos_ = std::min(static_cast<int>(it - rowIds_.begin()), static_cast<int>(rowIds_.size()) - 1);
    loadCurrent();
    Q_EMIT recordChanged();
    return true;
}

// Clears the buffer and change marks, then fills the values from the row at pos_; a row no longer
// in the table leaves them all null. Only as many columns as both the query and columns_ have are
// copied.
void Dataset::loadCurrent() {
    values_.assign(columns_.size(), QVariant());
    changed_.assign(columns_.size(), false);
    if (pos_ < 0 || !db_ || !db_->isConnected()) return;
    Statement q(*db_, QStringLiteral("SELECT * FROM %1 WHERE rowid = ?1").arg(quoteName(table_)));
    q.bind(1, rowIds_[static_cast<size_t>(pos_)]);
    if (q.next()) {
        const int n = std::min(q.columnCount(), static_cast<int>(columns_.size()));
        for (int i = 0; i < n; ++i)
            values_[static_cast<size_t>(i)] = q.value(i);
    }
}

// Each cursor move goes through here, so each costs one SELECT and one recordChanged.
void Dataset::setPosition(int pos) {
    pos_ = pos;
    loadCurrent();
    Q_EMIT recordChanged();
}

void Dataset::setState(DatasetState s) {
    if (s == state_) return;
    state_ = s;
    Q_EMIT stateChanged(s);
}

bool Dataset::modified() const {
    return std::find(changed_.begin(), changed_.end(), true) != changed_.end();
}

// Runs before each move. aboutToPost comes first so bound editors can write their last values into
// fields, which is why modified() is checked after it; changes are posted, an edit with none is
// cancelled, and then the rowid list is synced.
bool Dataset::checkBrowseMode() {
    if (!checkOpen()) return false;
    if (isEditing()) {
        Q_EMIT aboutToPost();
        if (modified()) return post();
        cancel();
    }
    return syncRows();
}

bool Dataset::first() {
    if (!checkBrowseMode()) return false;
    bof_ = true;
    eof_ = rowIds_.empty();
    setPosition(rowIds_.empty() ? -1 : 0);
    return !eof_;
}

bool Dataset::last() {
    if (!checkBrowseMode()) return false;
    // On an empty table last leaves position -1 with both bof and eof set.
    bof_ = rowIds_.empty();
    eof_ = true;
    setPosition(static_cast<int>(rowIds_.size()) - 1);
    return !rowIds_.empty();
}

// At the last row the cursor stays and eof is set, so a loop over next() ends after the last row
// was visited.
bool Dataset::next() {
    if (!checkBrowseMode()) return false;
    if (pos_ + 1 < static_cast<int>(rowIds_.size())) {
        bof_ = eof_ = false;
        setPosition(pos_ + 1);
    } else {
        eof_ = true;
    }
    return !eof_;
}

bool Dataset::prior() {
    if (!checkBrowseMode()) return false;
    if (pos_ > 0) {
        bof_ = eof_ = false;
        setPosition(pos_ - 1);
    } else {
        bof_ = true;
    }
    return !bof_;
}

// Clamps to the table: on position 2 of 5 rows, moveBy(10) lands on the last row and sets eof,
// moveBy(-10) on the first and sets bof. Returns true even when clamped.
bool Dataset::moveBy(int rows) {
    if (!checkBrowseMode() || rowIds_.empty()) return false;
    const int target = std::clamp(pos_ + rows, 0, static_cast<int>(rowIds_.size()) - 1);
    eof_ = rows > 0 && pos_ + rows >= static_cast<int>(rowIds_.size());
    bof_ = rows < 0 && pos_ + rows < 0;
    if (target != pos_) setPosition(target);
    return true;
}

bool Dataset::isEmpty() {
    return recordCount() == 0;
}

// Counting also syncs, so rows added by other datasets are counted.
int Dataset::recordCount() {
    if (!isOpen()) return 0;
    syncRows();
    return static_cast<int>(rowIds_.size());
}

// Record numbers count from 1, so recNo 1 is position 0; a number out of range leaves the cursor
// where it is.
bool Dataset::setRecNo(int recNo) {
    if (!checkBrowseMode() || recNo < 1 || recNo > static_cast<int>(rowIds_.size())) return false;
    bof_ = eof_ = false;
    if (recNo - 1 != pos_) setPosition(recNo - 1);
    return true;
}

// Returns 0 while inserting or when there is no current row.
qint64 Dataset::rowId() const {
    if (state_ == DatasetState::Insert || pos_ < 0 || pos_ >= static_cast<int>(rowIds_.size())) return 0;
    return rowIds_[static_cast<size_t>(pos_)];
}

// Binary search in the sorted rowid list; a rowid not in it returns false and leaves the cursor
// unmoved.
bool Dataset::gotoRowId(qint64 id) {
    if (!checkBrowseMode()) return false;
    const auto it = std::lower_bound(rowIds_.begin(), rowIds_.end(), id);
    if (it == rowIds_.end() || *it != id) return false;
    bof_ = eof_ = false;
    const int pos = static_cast<int>(it - rowIds_.begin());
    if (pos != pos_) setPosition(pos);
    return true;
}

bool Dataset::locate(const QString &column, const QVariant &value, Match match) {
    return locate(QStringList{column}, QVariantList{value}, match);
}

// Builds one SELECT with one condition per column joined by AND and takes the lowest matching
// rowid. A null value matches IS NULL; with Prefix only text columns compare by prefix, others
// still need equality. Placeholders are numbered from binds, since a prefix test takes two.
bool Dataset::locate(const QStringList &columns, const QVariantList &values, Match match) {
    if (!checkBrowseMode()) return false;
    if (columns.isEmpty() || columns.size() != values.size())
        return fail(QStringLiteral("Locate needs one value per column."));
    QStringList conditions;
    QVariantList binds;
    for (int i = 0; i < columns.size(); ++i) {
        const int index = fieldIndex(columns[i]);
        if (index < 0)
            return fail(QStringLiteral("Table \"%1\" has no column \"%2\".").arg(table_, columns[i]));
        const QString col = quoteName(columns_[static_cast<size_t>(index)].name);
        const QVariant &v = values[i];
        if (!v.isValid() || v.isNull()) {
            conditions << col + QStringLiteral(" IS NULL");
        } else if (match == Match::Prefix && isTextType(columns_[static_cast<size_t>(index)].type)) {
            // substr counts characters and compares bytes: a case-sensitive prefix.
            const QString text = v.toString();
            conditions << QStringLiteral("substr(%1, 1, ?%2) = ?%3")
                              .arg(col)
                              .arg(binds.size() + 1)
                              .arg(binds.size() + 2);
            // For the first column and prefix "ab" this binds 2 and "ab" to substr(col, 1, ?1) =
            // ?2.
            binds << QVariant(static_cast<qint64>(text.size())) << QVariant(text);
        } else {
            conditions << QStringLiteral("%1 = ?%2").arg(col).arg(binds.size() + 1);
            binds << v;
        }
    }
    Statement q(*db_, QStringLiteral("SELECT rowid FROM %1 WHERE %2 ORDER BY rowid LIMIT 1")
                          .arg(quoteName(table_), conditions.join(QStringLiteral(" AND "))));
    for (int i = 0; i < binds.size(); ++i)
        q.bind(i + 1, binds[i]);
    if (!q.next()) {
        if (!q.error().isEmpty()) return fail(q.error());
        return false;
    }
    const qint64 id = q.value(0).toLongLong();
    const auto it = std::lower_bound(rowIds_.begin(), rowIds_.end(), id);
    // A match missing from the cached rowid list leaves the cursor where it was.
    if (it == rowIds_.end() || *it != id) return false;
    bof_ = eof_ = false;
    setPosition(static_cast<int>(it - rowIds_.begin()));
    return true;
}

// The current values are saved so cancel can restore them; the new row starts all null with
// nothing marked changed, and pos_ still points at the row that was current.
bool Dataset::insert() {
    if (!checkBrowseMode()) return false;
    saved_ = values_;
    values_.assign(columns_.size(), QVariant());
    changed_.assign(columns_.size(), false);
    setState(DatasetState::Insert);
    Q_EMIT recordChanged();
    return true;
}

// Calling edit while already editing or inserting keeps the current buffer.
bool Dataset::edit() {
    if (!checkOpen()) return fail(error_);
    if (isEditing()) return true;
    if (pos_ < 0) return insert(); // editing an empty table starts a new row
    saved_ = values_;
    changed_.assign(columns_.size(), false);
    setState(DatasetState::Edit);
    return true;
}

// Setting a field while browsing starts an edit; the value stays in the buffer until post or the
// next move.
void Dataset::setCurrentValue(int index, const QVariant &v) {
    if (!isOpen()) {
        fail(QStringLiteral("Table \"%1\" is not open: cannot set \"%2\".")
                 .arg(table_, columns_.empty() ? QString() : columns_[static_cast<size_t>(index)].name));
        return;
    }
    if (!isEditing() && !edit()) return;
    values_[static_cast<size_t>(index)] = v;
    changed_[static_cast<size_t>(index)] = true;
    Q_EMIT fieldChanged(index);
}

bool Dataset::post() {
    if (!checkOpen()) return fail(error_);
    if (!isEditing()) return true;
    Q_EMIT aboutToPost();
    QStringList names, marks;
    QVariantList binds;
    // Only columns marked changed are written; on insert the others get the table's defaults. The
    // nth changed column binds to ?n.
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (!changed_[i]) continue;
        names << quoteName(columns_[i].name);
        binds << values_[i];
        marks << QStringLiteral("?%1").arg(binds.size());
    }
    const QString table = quoteName(table_);
    if (state_ == DatasetState::Insert) {
        // With no changed column an insert still stores one row of defaults.
        const QString sql = names.isEmpty()
                                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
        Statement q(*db_, sql);
        for (int i = 0; i < binds.size(); ++i)
            q.bind(i + 1, binds[i]);
        if (!q.run())
            return fail(QStringLiteral("Could not store the new row of \"%1\": %2").arg(table_, q.error()));
        // The new rowid is placed at its sorted position and becomes the current row.
        const qint64 id = db_->lastInsertRowId();
        const auto at = std::lower_bound(rowIds_.begin(), rowIds_.end(), id) - rowIds_.begin();
        rowIds_.insert(rowIds_.begin() + at, id);
        pos_ = static_cast<int>(at);
    } else if (!names.isEmpty()) {
        QStringList sets;
        for (int i = 0; i < names.size(); ++i)
            sets << names[i] + QStringLiteral(" = ") + marks[i];
        Statement q(*db_, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?%3")
                              .arg(table, sets.join(QLatin1Char(',')))
                              .arg(binds.size() + 1));
        for (int i = 0; i < binds.size(); ++i)
            q.bind(i + 1, binds[i]);
        // The rowid is bound last, after the changed values.
        q.bind(binds.size() + 1, rowId());
        if (!q.run())
            return fail(QStringLiteral("Could not store the row of \"%1\": %2").arg(table_, q.error()));
    }
    db_->touch(table_);
    // Taking the new generation keeps this dataset from reloading its own write at the next sync.
    generation_ = db_->generation(table_);
    bof_ = eof_ = false;
    const bool inserted = state_ == DatasetState::Insert;
    setState(DatasetState::Browse);
    if (inserted) {
        loadCurrent(); // auto-increment keys and defaults as stored
    } else {
        changed_.assign(columns_.size(), false); // the buffer already holds what was written
    }
    Q_EMIT recordChanged();
    return true;
}

// Restores the values saved by edit or insert; after a cancelled insert the cursor is back on the
// row that was current before.
void Dataset::cancel() {
    if (!isEditing()) return;
    values_ = saved_;
    changed_.assign(columns_.size(), false);
    setState(DatasetState::Browse);
    Q_EMIT recordChanged();
}

// Removing during an insert only discards the new row. After a delete the cursor keeps its
// position, which now holds the next row, or moves to the new last row when the deleted one was
// last.
bool Dataset::remove() {
    if (!checkOpen()) return fail(error_);
    if (state_ == DatasetState::Insert) {
        cancel();
        return true;
    }
    if (isEditing()) cancel();
    if (pos_ < 0) return fail(QStringLiteral("Table \"%1\" has no row to delete.").arg(table_));
    Statement q(*db_, QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(quoteName(table_)));
    q.bind(1, rowId());
    if (!q.run())
        return fail(QStringLiteral("Could not delete the row of \"%1\": %2").arg(table_, q.error()));
    rowIds_.erase(rowIds_.begin() + pos_);
    db_->touch(table_);
    generation_ = db_->generation(table_);
    if (pos_ >= static_cast<int>(rowIds_.size())) pos_ = static_cast<int>(rowIds_.size()) - 1;
    eof_ = rowIds_.empty();
    bof_ = rowIds_.empty();
    setPosition(pos_);
    return true;
}

// Reloads the rowid list whatever the generation; the cursor goes to the same rowid, else the next
// higher one, else the last row.
bool Dataset::refresh() {
    if (!checkBrowseMode()) return false;
    const qint64 current = rowId();
    if (!loadRowIds()) return fail(error_);
    const auto it = std::lower_bound(rowIds_.begin(), rowIds_.end(), current);
    int pos = static_cast<int>(it - rowIds_.begin());
    if (pos >= static_cast<int>(rowIds_.size())) pos = static_cast<int>(rowIds_.size()) - 1;
    setPosition(pos);
    return true;
}

QStringList Dataset::fieldNames() const {
    QStringList names;
    for (const Column &c : columns_)
        names << c.name;
    return names;
}

// Names match without regard to case, so "id" finds a column named ID; the first match wins.
int Dataset::fieldIndex(const QString &name) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

Field *Dataset::findField(const QString &name) {
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : fields_[static_cast<size_t>(i)].get();
}

// Never returns null: an unknown name is reported and the no-column field returned, whose reads
// give null and whose writes are ignored.
Field &Dataset::fieldByName(const QString &name) {
    if (Field *f = findField(name)) return *f;
    fail(isOpen() ? QStringLiteral("Table \"%1\" has no column \"%2\".").arg(table_, name)
                  : QStringLiteral("Table \"%1\" is not open: cannot read \"%2\".").arg(table_, name));
    return *nullField_;
}

// Reads the whole column from the table in rowid order without moving the cursor, so unposted
// edits do not show; an unknown column or closed dataset gives an empty list.
QVariantList Dataset::columnValues(const QString &column) {
    QVariantList out;
    const int index = fieldIndex(column);
    if (!isOpen() || index < 0) return out;
    Statement q(*db_, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                          .arg(quoteName(columns_[static_cast<size_t>(index)].name), quoteName(table_)));
    while (q.next())
        out << q.value(0);
    return out;
}

// The current row comes from the buffer, so its unposted edits show; any other row costs one
// SELECT of that cell. While inserting, the row at pos_ is read from the table.
QVariant Dataset::cell(int row, int column) {
    if (!isOpen() || row < 0 || row >= static_cast<int>(rowIds_.size()) || column < 0 ||
        column >= static_cast<int>(columns_.size()))
        return {};
    if (row == pos_ && state_ != DatasetState::Insert) return values_[static_cast<size_t>(column)];
    Statement q(*db_, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                          .arg(quoteName(columns_[static_cast<size_t>(column)].name), quoteName(table_)));
    q.bind(1, rowIds_[static_cast<size_t>(row)]);
    return q.next() ? q.value(0) : QVariant();
}

// ---------------------------------------------------------------- DataSource

DataSource::DataSource(QObject *parent) : QObject(parent) {}

// Earlier connections are dropped first, so a source follows one dataset at a time; recordChanged
// at the end lets views redraw from the new dataset.
void DataSource::setDataSet(Dataset *dataSet) {
    for (const auto &c : std::as_const(links_))
        QObject::disconnect(c);
    links_.clear();
    dataSet_ = dataSet;
    if (dataSet) {
        links_ << connect(dataSet, &QObject::destroyed, this, [this] { setDataSet(nullptr); });
        links_ << connect(dataSet, &Dataset::recordChanged, this, &DataSource::recordChanged)
               << connect(dataSet, &Dataset::fieldChanged, this, &DataSource::fieldChanged)
               << connect(dataSet, &Dataset::stateChanged, this, &DataSource::stateChanged)
               << connect(dataSet, &Dataset::aboutToPost, this, &DataSource::aboutToPost);
    }
    Q_EMIT dataSetChanged();
    Q_EMIT recordChanged();
}

} // namespace vesk::db
