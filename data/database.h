#pragma once
// One database file (SQLCipher, or plain SQLite when no key is given) and the
// prepared statements run on it. Column types of the study tables are kept in
// the files as declared type names, so every table, also one made at run time,
// tells its column types (see data/schema.h for the mapping).
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vesk::db {

enum class ColumnType {
    Integer,   // signed 32-bit
    Short,     // signed 16-bit
    AutoInc,   // auto-increment key
    Float,     // double
    Text,      // variable text of at most size characters
    FixedText, // fixed-length text of size characters (stored unpadded)
    Memo,      // unlimited text
    Picture,   // JPEG bytes
    Blob,      // binary
    Date,      // text "dd/MM/yyyy hh:mm:ss"
    DateTime,  // text "dd/MM/yyyy hh:mm:ss"
    Boolean,   // 0 / 1
};

struct Column {
    QString name;
    ColumnType type = ColumnType::Memo;
    int size = 0; // characters, for Text and FixedText
};

bool isTextType(ColumnType t);
bool isNumericType(ColumnType t);
bool isBinaryType(ColumnType t);
bool isDateType(ColumnType t);
// The declared SQL type that stores a column of this type, and back.
QString declaredType(const Column &c);
Column columnFromDeclared(const QString &name, const QString &declared, bool primaryKey);
// "name" with embedded quotes doubled: safe as an SQL identifier.
QString quoteName(const QString &name);

// The one fixed text form of dates and times in rows, trial lines and exports.
inline constexpr const char *kDateTimeFormat = "dd/MM/yyyy hh:mm:ss";
QString dateTimeText(const QDateTime &when);
QDateTime parseDateTimeText(const QString &text); // invalid when not in the fixed format

class Database;

// A prepared statement taken from the connection's cache; reset when destroyed.
class Statement {
  public:
    Statement(Database &db, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    bool ok() const { return stmt_ != nullptr; }
    Statement &bind(int index, const QVariant &value); // index from 1
    // Steps once: true while a row is available. Errors end the steps (see error()).
    bool next();
    // Runs to the end; false on error.
    bool run();
    int columnCount() const;
    QVariant value(int column) const;
    QString error() const { return error_; }

  private:
    Database &db_;
    sqlite3_stmt *stmt_ = nullptr;
    bool owned_ = false; // not from the cache (the cached one was busy)
    QString sql_;
    QString error_;
};

// A connection component: alias, file name, password; one open SQLite handle.
class Database : public QObject {
    Q_OBJECT
  public:
    explicit Database(QObject *parent = nullptr);
    ~Database() override;

    QString alias() const { return alias_; }
    void setAlias(const QString &alias) { alias_ = alias; }
    QString fileName() const { return fileName_; }
    void setFileName(const QString &path) { fileName_ = path; }
    // Empty key: plain SQLite file.
    void setPassword(const QByteArray &key) { key_ = key; }

    // Opens the file (creating it only when asked) and checks the key at once.
    bool connect(bool create = false);
    void disconnect();
    bool isConnected() const { return db_ != nullptr; }
    // Why the last connect or statement failed.
    QString lastError() const { return error_; }
    // Why this database cannot be used, in words for the experimenter.
    QString unavailableMessage() const;

    // Runs one or more statements with no parameters.
    bool exec(const QString &sql);
    bool beginTransaction() { return exec(QStringLiteral("BEGIN IMMEDIATE")); }
    bool commit() { return exec(QStringLiteral("COMMIT")); }
    void rollback() { exec(QStringLiteral("ROLLBACK")); }
    qint64 lastInsertRowId() const;
    int changes() const;

    QStringList tableNames() const; // in creation order
    bool tableExists(const QString &table) const;
    std::vector<Column> columns(const QString &table) const; // stored order
    bool createTable(const QString &table, const std::vector<Column> &columns);
    // A new empty table with the columns of an existing one.
    bool copyTableStructure(const QString &source, const QString &target);
    bool dropTable(const QString &table);

    // Bumped on every write to a table, so open datasets notice rows added or
    // removed through another dataset or statement.
    quint64 generation(const QString &table) const { return generations_.value(table.toLower()); }
    void touch(const QString &table) { ++generations_[table.toLower()]; }

    sqlite3 *handle() const { return db_; }
    void setError(const QString &e) { error_ = e; }

  private:
    friend class Statement;
    sqlite3_stmt *cachedStatement(const QString &sql, bool &owned);
    void releaseStatement(sqlite3_stmt *stmt, bool owned);
    void clearCache();

    QString alias_;
    QString fileName_;
    QByteArray key_;
    sqlite3 *db_ = nullptr;
    QString error_;
    QHash<QString, sqlite3_stmt *> cache_;
    QHash<sqlite3_stmt *, bool> busy_;
    QHash<QString, quint64> generations_;
};

} // namespace vesk::db
