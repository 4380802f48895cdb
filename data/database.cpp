#include "data/database.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

namespace vesk::db {

// Date and DateTime are stored as text but do not count as text here.
bool isTextType(ColumnType t) {
    return t == ColumnType::Text || t == ColumnType::FixedText || t == ColumnType::Memo;
}
// Boolean counts as numeric, so it is converted like an integer column.
bool isNumericType(ColumnType t) {
    return t == ColumnType::Integer || t == ColumnType::Short || t == ColumnType::AutoInc ||
           t == ColumnType::Float || t == ColumnType::Boolean;
}
bool isBinaryType(ColumnType t) {
    return t == ColumnType::Picture || t == ColumnType::Blob;
}
bool isDateType(ColumnType t) {
    return t == ColumnType::Date || t == ColumnType::DateTime;
}

// Declared names are chosen so SQLite's affinity rules give each type the
// right storage class: "INT" -> integer, "CHAR"/"TEXT" -> text, "DOUBLE" -> real,
// "BLOB" -> none (bytes kept as given).
QString declaredType(const Column &c) {
    // Text and FixedText carry their size, e.g. a Text column of size 40 is declared VARCHAR(40).
    // The made-up names such as DATETEXT and BOOLINT let columnFromDeclared tell these types apart
    // from plain text and integer columns.
    switch (c.type) {
    case ColumnType::Integer:
        return QStringLiteral("INTEGER");
    case ColumnType::Short:
        return QStringLiteral("SMALLINT");
    case ColumnType::AutoInc:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case ColumnType::Float:
        return QStringLiteral("DOUBLE");
    case ColumnType::Text:
        return QStringLiteral("VARCHAR(%1)").arg(c.size);
    case ColumnType::FixedText:
        return QStringLiteral("CHAR(%1)").arg(c.size);
    case ColumnType::Memo:
        return QStringLiteral("TEXT");
    case ColumnType::Picture:
        return QStringLiteral("PICTUREBLOB");
    case ColumnType::Blob:
        return QStringLiteral("BLOB");
    case ColumnType::Date:
        return QStringLiteral("DATETEXT");
    case ColumnType::DateTime:
        return QStringLiteral("DATETIMETEXT");
    case ColumnType::Boolean:
        return QStringLiteral("BOOLINT");
    }
    // Reached only for a value outside the enumerators, since every case above returns; such a
    // column is stored as unlimited text.
    return QStringLiteral("TEXT");
}

Column columnFromDeclared(const QString &name, const QString &declared, bool primaryKey) {
    const QString d = declared.trimmed().toUpper();
    // Anchored at the start, so only a leading VARCHAR(n) or CHAR(n) gives a size; a name such as
    // NVARCHAR(10) does not match and ends up as Memo.
    static const QRegularExpression sized(QStringLiteral("^(VARCHAR|CHAR)\\s*\\(\\s*(\\d+)\\s*\\)"));
    // Memo is the result for any declared name no branch matches, such as plain TEXT.
    Column c{name, ColumnType::Memo, 0};
    if (const auto m = sized.match(d); m.hasMatch()) {
        c.type = m.captured(1) == QLatin1String("CHAR") ? ColumnType::FixedText : ColumnType::Text;
        c.size = m.captured(2).toInt();
    } else if (d.startsWith(QLatin1String("INTEGER"))) {
        c.type = primaryKey ? ColumnType::AutoInc : ColumnType::Integer;
    } else if (d == QLatin1String("SMALLINT")) {
        c.type = ColumnType::Short;
    } else if (d == QLatin1String("BOOLINT")) {
        c.type = ColumnType::Boolean;
    } else if (d.contains(QLatin1String("INT"))) {
        c.type = ColumnType::Integer;
    } else if (d == QLatin1String("DOUBLE") || d.contains(QLatin1String("REAL")) ||
               d.contains(QLatin1String("FLOA"))) {
        c.type = ColumnType::Float;
    } else if (d == QLatin1String("PICTUREBLOB")) {
        c.type = ColumnType::Picture;
    } else if (d.contains(QLatin1String("BLOB")) || d.isEmpty()) {
        c.type = ColumnType::Blob;
    } else if (d == QLatin1String("DATETEXT")) {
        c.type = ColumnType::Date;
    } else if (d == QLatin1String("DATETIMETEXT")) {
        c.type = ColumnType::DateTime;
    }
    return c;
}

// Doubling embedded quotes keeps the name one identifier: a"b becomes "a""b".
QString quoteName(const QString &name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString dateTimeText(const QDateTime &when) {
    return when.toString(QLatin1String(kDateTimeFormat));
}

// The full date-time form is tried first, then a bare dd/MM/yyyy date, which becomes that day at
// midnight; any other text gives an invalid QDateTime.
QDateTime parseDateTimeText(const QString &text) {
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, QLatin1String(kDateTimeFormat));
    if (dt.isValid()) return dt;
    const QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

// ---------------------------------------------------------------- Statement

Statement::Statement(Database &db, const QString &sql) : db_(db), sql_(sql) {
    // With no connection the statement stays empty: ok() is false, bind does nothing and next and
    // run return false.
    if (!db.isConnected()) {
        error_ = db.unavailableMessage();
        return;
    }
    // owned_ comes back true when a private statement had to be prepared because the cached one is
    // in use or the cache is full.
    stmt_ = db.cachedStatement(sql, owned_);
    if (!stmt_) error_ = db.lastError();
}

Statement::~Statement() {
    if (stmt_) db_.releaseStatement(stmt_, owned_);
}

// Indexes count from 1, as in SQLite; an invalid or null QVariant binds SQL NULL.
Statement &Statement::bind(int index, const QVariant &value) {
    if (!stmt_) return *this;
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            // Bool and all the smaller integer types bind as 64-bit integers, so true stores 1.
            rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
            break;
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(stmt_, index, static_cast<sqlite3_int64>(value.toULongLong()));
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt_, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because the local QByteArray is
            // gone after this case.
            rc = sqlite3_bind_blob64(stmt_, index, b.constData(), static_cast<sqlite3_uint64>(b.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::QDateTime: {
            // Date-times are bound as text in the fixed form, so they read back like every other
            // stored date.
            const QByteArray u = dateTimeText(value.toDateTime()).toUtf8();
            rc = sqlite3_bind_text(stmt_, index, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            // Any other type, QString included, binds as its UTF-8 text.
            const QByteArray u = value.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt_, index, u.constData(), static_cast<sqlite3_uint64>(u.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        }
    }
    // A failed bind is kept in error_, which makes next and run refuse to step.
    if (rc != SQLITE_OK) error_ = QString::fromUtf8(sqlite3_errmsg(db_.handle()));
    return *this;
}

bool Statement::next() {
    // An earlier bind or step error stops stepping, so a statement with a failed bind is never
    // executed.
    if (!stmt_ || !error_.isEmpty()) return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    // SQLITE_DONE is the normal end; any other code is copied to the connection so
    // Database::lastError reports it too.
    if (rc != SQLITE_DONE) {
        error_ = QString::fromUtf8(sqlite3_errmsg(db_.handle()));
        db_.setError(error_);
    }
    return false;
}

// Steps until no row is left and discards the rows; for INSERT, UPDATE and DELETE this executes
// the statement once.
bool Statement::run() {
    while (next()) {
    }
    return stmt_ && error_.isEmpty();
}

int Statement::columnCount() const {
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

// The QVariant type follows the stored class of the value, not the declared column type: qint64,
// double, QString or QByteArray, and an invalid QVariant for NULL.
QVariant Statement::value(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return QVariant(static_cast<qint64>(sqlite3_column_int64(stmt_, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, column));
    case SQLITE_TEXT: {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(stmt_, column));
        // The byte count is read after the text call, so it measures the UTF-8 text just returned
        // and embedded zero bytes are kept.
        return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(stmt_, column)));
    }
    case SQLITE_BLOB: {
        const auto *p = static_cast<const char *>(sqlite3_column_blob(stmt_, column));
        return QVariant(QByteArray(p, sqlite3_column_bytes(stmt_, column)));
    }
    default:
        return QVariant();
    }
}

// ---------------------------------------------------------------- Database

Database::Database(QObject *parent) : QObject(parent) {}

Database::~Database() {
    disconnect();
}

// Any open handle is closed first, so calling connect again reopens with the current file name and
// key.
bool Database::connect(bool create) {
    disconnect();
    error_.clear();
    if (fileName_.isEmpty()) {
        error_ = QStringLiteral("No database file is set.");
        return false;
    }
    // Without create a missing file is an error rather than a new empty database.
    if (!create && !QFileInfo::exists(fileName_)) {
        error_ = QStringLiteral("The database file \"%1\" does not exist.").arg(fileName_);
        return false;
    }
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    sqlite3 *h = nullptr;
    if (sqlite3_open_v2(fileName_.toUtf8().constData(), &h, flags, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so it is closed here; a null
        // handle means SQLite could not allocate one.
        error_ = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QStringLiteral("out of memory");
        sqlite3_close(h);
        return false;
    }
    if (!key_.isEmpty() && sqlite3_key(h, key_.constData(), static_cast<int>(key_.size())) != SQLITE_OK) {
        error_ = QString::fromUtf8(sqlite3_errmsg(h));
        sqlite3_close(h);
        return false;
    }
    db_ = h;
    // A wrong key only shows at the first statement: read the schema now.
    if (!exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const QString why = error_;
        // Only a file that is no database under this key means a wrong password; a
        // folder or file that cannot be read or written says so.
        const bool notADatabase = sqlite3_errcode(db_) == SQLITE_NOTADB;
        // The error code is read before disconnect closes the handle it comes from.
        disconnect();
        const QString name = QFileInfo(fileName_).fileName();
        if (!notADatabase)
            error_ = QStringLiteral("\"%1\" cannot be opened in %2: %3. Check that the folder and the file "
                                    "can be read and written by this user.")
                         .arg(name, QDir::toNativeSeparators(QFileInfo(fileName_).absolutePath()), why);
        else if (key_.isEmpty())
            error_ = QStringLiteral("\"%1\" is not a database file (%2).").arg(name, why);
        else
            error_ = QStringLiteral("\"%1\" cannot be opened: wrong password, or not a study database (%2).")
                         .arg(name, why);
        return false;
    }
    // A statement waits up to 5000 ms for a lock held by another connection before failing as
    // busy.
    sqlite3_busy_timeout(db_, 5000);
    if (!exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA temp_store=MEMORY; "
                             "PRAGMA foreign_keys=OFF;"))) {
        const QString why = error_;
        disconnect();
        error_ = why;
        return false;
    }
    return true;
}

void Database::disconnect() {
    clearCache();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

// Uses the alias when no file name is set. A set but missing file gets the create-study hint;
// otherwise the last error, if any, is appended.
QString Database::unavailableMessage() const {
    const QString name = fileName_.isEmpty() ? alias_ : QFileInfo(fileName_).fileName();
    if (!fileName_.isEmpty() && !QFileInfo::exists(fileName_))
        return QStringLiteral(
                   "The database \"%1\" was not found in %2. Create a study first (vesk --create-study DIR).")
            .arg(name, QFileInfo(fileName_).absolutePath());
    if (!error_.isEmpty()) return QStringLiteral("The database \"%1\" is not open: %2").arg(name, error_);
    return QStringLiteral("The database \"%1\" is not open.").arg(name);
}

// The text may hold several statements separated by semicolons; the first one that fails stops the
// rest and its message is kept.
bool Database::exec(const QString &sql) {
    if (!db_) {
        error_ = unavailableMessage();
        return false;
    }
    char *msg = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
        error_ = msg ? QString::fromUtf8(msg) : QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_free(msg);
        return false;
    }
    return true;
}

qint64 Database::lastInsertRowId() const {
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}
int Database::changes() const {
    return db_ ? sqlite3_changes(db_) : 0;
}

// Each SQL text has at most one cached statement. When it is free it is marked busy and returned;
// when it is in use, as with two loops over the same query at once, a fresh statement is prepared
// for the caller alone.
sqlite3_stmt *Database::cachedStatement(const QString &sql, bool &owned) {
    owned = false;
    sqlite3_stmt *s = cache_.value(sql, nullptr);
    if (s && !busy_.value(s)) {
        busy_[s] = true;
        return s;
    }
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK) {
        error_ = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(s);
        return nullptr;
    }
    // A second copy of the same SQL, or any new SQL once the cache holds more than 200, stays
    // outside the cache and is finalized on release.
    if (cache_.contains(sql) || cache_.size() > 200) {
        owned = true;
    } else {
        cache_.insert(sql, s);
        busy_[s] = true;
    }
    return s;
}

void Database::releaseStatement(sqlite3_stmt *stmt, bool owned) {
    if (owned) {
        sqlite3_finalize(stmt);
        return;
    }
    // Reset and cleared bindings leave the cached statement ready for the next Statement with new
    // parameters.
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    busy_[stmt] = false;
}

// Called by disconnect, so the cached statements are finalized before their handle is closed.
void Database::clearCache() {
    for (sqlite3_stmt *s : std::as_const(cache_))
        sqlite3_finalize(s);
    cache_.clear();
    busy_.clear();
}

// Ordering by rowid of sqlite_master gives the tables oldest first; SQLite's own tables are left
// out.
QStringList Database::tableNames() const {
    QStringList names;
    if (!db_) return names;
    // Statement needs a non-const Database because it takes from and returns to the statement
    // cache.
    Statement q(
        const_cast<Database &>(*this),
        QStringLiteral(
            "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

bool Database::tableExists(const QString &table) const {
    if (!db_) return false;
    Statement q(
        const_cast<Database &>(*this),
        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name = ?1 COLLATE NOCASE"));
    q.bind(1, table);
    return q.next();
}

std::vector<Column> Database::columns(const QString &table) const {
    std::vector<Column> cols;
    if (!db_) return cols;
    // PRAGMA takes no parameters: the name goes in quoted.
    Statement q(const_cast<Database &>(*this), QStringLiteral("PRAGMA table_info(%1)").arg(quoteName(table)));
    // In table_info rows the name is at index 1, the declared type at 2 and the primary-key
    // position at 5, nonzero only for key columns.
    while (q.next())
        cols.push_back(
            columnFromDeclared(q.value(1).toString(), q.value(2).toString(), q.value(5).toInt() > 0));
    return cols;
}

bool Database::createTable(const QString &table, const std::vector<Column> &columns) {
    QStringList defs;
    for (const Column &c : columns)
        defs << quoteName(c.name) + QLatin1Char(' ') + declaredType(c);
    const bool ok =
        exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(table), defs.join(QStringLiteral(", "))));
    // Bumping the generation makes datasets on this table name reload their rowid lists.
    if (ok) touch(table);
    return ok;
}

bool Database::copyTableStructure(const QString &source, const QString &target) {
    const auto cols = columns(source);
    // table_info returns no rows for a table that does not exist, so an empty list stands for a
    // missing source.
    if (cols.empty()) {
        error_ = QStringLiteral("Table \"%1\" does not exist.").arg(source);
        return false;
    }
    return createTable(target, cols);
}

bool Database::dropTable(const QString &table) {
    const bool ok = exec(QStringLiteral("DROP TABLE %1").arg(quoteName(table)));
    if (ok) touch(table);
    return ok;
}

} // namespace vesk::db
