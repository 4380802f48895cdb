/*
 * Reads lesson files and manages media-lesson tables. LessonFile::open goes through the SQLite C
 * API in read-only, immutable mode. It checks the schema first, then the column names, and only
 * then copies the content columns of every row into memory, keyed by their canonical spelling. Any
 * failure goes through fail(), which leaves the object closed and empty. The zuo helpers use the
 * program's Database and Dataset wrappers on the second database to validate names, copy the
 * template, list lesson-shaped tables, empty them, and write the first row's text or video.
 * storeContent writes edited texts into the main database's VESK row.
 */
#include "curriculum/lessonfile.h"

#include "data/database.h"
#include "data/dataset.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <functional>
#include <sqlite3.h>

namespace vesk::lessonfile {

namespace {

// Columns of a lesson row that a lesson file may hold besides the read ones.
const QSet<QString> &allowedColumns() {
    // Built once from the content columns plus the other lesson-row columns, all lower-cased, so a
    // file's column names match in any case.
    static const QSet<QString> allowed = [] {
        QSet<QString> s;
        for (const QString &c : contentColumns())
            s.insert(c.toLower());
        for (const char *c : {"id", "sida", "veskver", "infob", "info2", "info2b", "info3", "info3b", "sass",
                              "TL", "AAns1", "AAns2", "tdate", "edate", "zuodesc"})
            s.insert(QString::fromLatin1(c).toLower());
        return s;
    }();
    return allowed;
}

// Owns a read-only handle for the scope of one open().
struct ReadOnlyHandle {
    // sqlite3_open_v2 can set this even when opening fails. The destructor closes it on every
    // return path of open().
    sqlite3 *h = nullptr;
    ~ReadOnlyHandle() {
        if (h) sqlite3_close_v2(h);
    }
};

// Table and column names taken from a file enter SQL in open() only through this quoting.
QString quoted(const QString &name) {
    return db::quoteName(name);
}

} // namespace

// These are the canonical spellings. Rows read from a file use them as map keys, whatever case the
// file used.
const QStringList &contentColumns() {
    static const QStringList columns = {
        QStringLiteral("sid"),   QStringLiteral("info"),  QStringLiteral("Addinfo"), QStringLiteral("hwr"),
        QStringLiteral("hw"),    QStringLiteral("SQuiz"), QStringLiteral("Qans1"),   QStringLiteral("Qans2"),
        QStringLiteral("Qans3"), QStringLiteral("Qans4"), QStringLiteral("Qans5"),   QStringLiteral("Qans6")};
    return columns;
}

// Every failure clears the rows and table name, so isOpen(), rows() and tableName() never show a
// half-read file or an earlier one. path_ keeps the path that failed.
bool LessonFile::fail(const QString &why) {
    error_ = why;
    open_ = false;
    rows_.clear();
    table_.clear();
    return false;
}

bool LessonFile::open(const QString &path) {
    // path_ and error_ are set first, so a failed attempt reports this path and only this
    // attempt's error.
    path_ = path;
    error_.clear();
    if (!QFileInfo(path).isFile()) return fail(QStringLiteral("the file does not exist"));
    // Read-only and immutable: nothing is written beside or into the file.
    const QByteArray uri =
        QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?mode=ro&immutable=1";
    ReadOnlyHandle db;
    if (sqlite3_open_v2(uri.constData(), &db.h, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK)
        return fail(db.h ? QString::fromUtf8(sqlite3_errmsg(db.h)) : QStringLiteral("out of memory"));
    // From here on, statements that would write are refused at the statement level as well.
    sqlite3_exec(db.h, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);

    // Runs one statement and calls `row` for each result row. It returns true only when stepping
    // ends in SQLITE_DONE. On a prepare or step error, error_ holds SQLite's message, and the
    // statement is finalized either way.
    const auto query = [&](const QString &sql, const std::function<void(sqlite3_stmt *)> &row) -> bool {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db.h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            error_ = QString::fromUtf8(sqlite3_errmsg(db.h));
            sqlite3_finalize(st);
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            row(st);
        if (rc != SQLITE_DONE) error_ = QString::fromUtf8(sqlite3_errmsg(db.h));
        sqlite3_finalize(st);
        return rc == SQLITE_DONE;
    };
    // A NULL column yields a null pointer, which becomes an empty string.
    const auto text = [](sqlite3_stmt *st, int col) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, col)));
    };

    // The schema: exactly one table, and nothing that runs code or hides rows.
    QStringList tables;
    QString other;
    // Each schema entry is sorted: user tables are collected, while indexes and SQLite's own
    // tables pass. Any other type, such as a view or trigger, is remembered by type and name, and
    // only the last one is kept for the message.
    if (!query(QStringLiteral("SELECT type, name FROM sqlite_master"), [&](sqlite3_stmt *st) {
            const QString type = text(st, 0), name = text(st, 1);
            if (type == QLatin1String("table") && !name.startsWith(QLatin1String("sqlite_")))
                tables << name;
            else if (type != QLatin1String("index") && type != QLatin1String("table"))
                other = QStringLiteral("%1 \"%2\"").arg(type, name);
        }))
        return fail(QStringLiteral("not an SQLite database (%1)").arg(error_));
    // This is checked before the table count, so a file with one table and one trigger is refused
    // because of the trigger.
    if (!other.isEmpty()) return fail(QStringLiteral("a lesson file holds one table and no %1").arg(other));
    // Zero tables and several tables are refused alike. For example, two tables give "this one 2".
    if (tables.size() != 1)
        return fail(QStringLiteral("a lesson file holds exactly one table, this one %1").arg(tables.size()));
    const QString table = tables.front();

    QStringList present; // content columns of the file, as the file spells them
    QString stranger;
    // Every column is checked against the allowed set, ignoring case, and one unknown column fails
    // the whole file. `present` collects only the columns that will be read, in the file's own
    // order and spelling.
    if (!query(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(table)), [&](sqlite3_stmt *st) {
            const QString name = text(st, 1);
            if (!allowedColumns().contains(name.toLower())) stranger = name;
            for (const QString &c : contentColumns())
                if (c.compare(name, Qt::CaseInsensitive) == 0) present << name;
        }))
        return fail(error_);
    if (!stranger.isEmpty())
        return fail(QStringLiteral("the column \"%1\" is not a lesson column").arg(stranger));
    // Without sid, contentRow could never match a row to a session.
    if (!present.contains(QStringLiteral("sid"), Qt::CaseInsensitive))
        return fail(QStringLiteral("the lesson table has no \"sid\" column"));

    QStringList select;
    for (const QString &c : present)
        select << quoted(c);
    std::vector<QVariantMap> rows;
    // Only the present content columns are selected. Rows arrive in rowid order, so rows().front()
    // is the lowest rowid, which is the row contentRow falls back to.
    if (!query(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                   .arg(select.join(QLatin1Char(',')), quoted(table)),
               [&](sqlite3_stmt *st) {
                   QVariantMap row;
                   for (int i = 0; i < present.size(); ++i) {
                       QString key;
                       // The key is the canonical spelling, so a file column spelled "INFO" is
                       // stored under "info" and callers can look up fixed names.
                       for (const QString &c : contentColumns())
                           if (c.compare(present[i], Qt::CaseInsensitive) == 0) key = c;
                       // NULL values are left out of the map. Integers become qint64, floats
                       // become double, and anything else is read as UTF-8 text.
                       switch (sqlite3_column_type(st, i)) {
                       case SQLITE_NULL:
                           break;
                       case SQLITE_INTEGER:
                           row.insert(key, qint64(sqlite3_column_int64(st, i)));
                           break;
                       case SQLITE_FLOAT:
                           row.insert(key, sqlite3_column_double(st, i));
                           break;
                       default:
                           row.insert(key, text(st, i));
                           break;
                       }
                   }
                   rows.push_back(row);
               }))
        return fail(error_);
    // Members change only here or in fail(), so a successful open replaces the previous file's
    // rows, table and state together.
    rows_ = std::move(rows);
    table_ = table;
    open_ = true;
    return true;
}

const QVariantMap *LessonFile::contentRow(int sid, int programmeSid) const {
    // The exact sid is tried across all rows first, then the programme sid. For example, sid 15
    // with programme 30 and rows {30, 15} returns the row with sid 15. A row without a sid reads
    // as 0.
    for (int want : {sid, programmeSid})
        for (const QVariantMap &r : rows_)
            if (r.value(QStringLiteral("sid")).toLongLong() == want) return &r;
    // When neither is found, this returns the first row, or nullptr when the file had no rows.
    return rows_.empty() ? nullptr : &rows_.front();
}

bool validZuoName(const QString &name, QString *why) {
    // One letter followed by up to 24 more allows at most 25 characters. For example, "Lesson_1"
    // passes, while "1Lesson" and any 26-character name fail.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,24}$"));
    QString reason;
    if (!shape.match(name).hasMatch())
        reason =
            QStringLiteral("A lesson name starts with a letter and has at most 25 letters, digits or _.");
    else if (name.compare(QLatin1String(kTemplateTable), Qt::CaseInsensitive) == 0 ||
             name.startsWith(QLatin1String("sqlite"), Qt::CaseInsensitive))
        reason = QStringLiteral("\"%1\" is a reserved name.").arg(name);
    // On success `why` receives an empty string, so a caller reusing one string sees no stale
    // message.
    if (why) *why = reason;
    return reason.isEmpty();
}

NewZuo createZuo(db::Database &zuodb, const QString &name, QString *why) {
    // The name is checked before the database is asked, so an invalid name never reaches
    // tableExists or the copy. For Exists, `why` is left empty by the name check.
    if (!validZuoName(name, why)) return NewZuo::Invalid;
    if (zuodb.tableExists(name)) return NewZuo::Exists;
    if (!zuodb.copyTableStructure(QLatin1String(kTemplateTable), name)) {
        if (why) *why = zuodb.lastError();
        return NewZuo::Failed;
    }
    return NewZuo::Created;
}

QStringList zuoTables(const db::Database &zuodb, bool leaveOutFirst) {
    // Lesson-shaped tables only: the media store beside them is never listed.
    QStringList names;
    // A table is listed when it has both an info and an infob column, matched in any case. Names
    // keep tableNames() order, and leaveOutFirst drops whichever name comes first in that order.
    for (const QString &t : zuodb.tableNames()) {
        bool info = false, infob = false;
        for (const db::Column &c : zuodb.columns(t)) {
            info = info || c.name.compare(QLatin1String("info"), Qt::CaseInsensitive) == 0;
            infob = infob || c.name.compare(QLatin1String("infob"), Qt::CaseInsensitive) == 0;
        }
        if (info && infob) names << t;
    }
    if (leaveOutFirst && !names.isEmpty()) names.removeFirst();
    return names;
}

bool clearZuo(db::Database &zuodb, const QString &table, QString *why) {
    // Only names that zuoTables lists after dropping its first entry may be emptied, and the
    // template is also refused by name. An unknown table or the template gives false with `why`
    // set, and nothing is deleted.
    if (table.compare(QLatin1String(kTemplateTable), Qt::CaseInsensitive) == 0 ||
        !zuoTables(zuodb, true).contains(table)) {
        if (why) *why = QStringLiteral("\"%1\" is not a lesson table that may be cleared.").arg(table);
        return false;
    }
    // Every row is deleted, but the table and its columns stay, so the lesson can be filled again.
    const bool ok = zuodb.exec(QStringLiteral("DELETE FROM %1").arg(quoted(table)));
    if (ok)
        zuodb.touch(table);
    else if (why)
        *why = zuodb.lastError();
    return ok;
}

namespace {

// Shared by storeZuoVideo and storeZuoText: it writes one column of the first row, after checking
// that the table exists.
bool storeFirstRow(db::Database &zuodb, const QString &table, const QString &column, const QVariant &value,
                   QString *why) {
    if (!zuodb.tableExists(table)) {
        if (why) *why = QStringLiteral("There is no lesson table \"%1\".").arg(table);
        return false;
    }
    db::Dataset t;
    db::QuietScope quiet(t);
    t.setDatabase(&zuodb);
    t.setTableName(table);
    // findField fails for a column the table lacks, and the message below reports that case as "no
    // column".
    bool ok = t.open() && t.findField(column);
    // The first row is edited when there is one; an empty table gets a new row. Either way the
    // value lands in row one.
    if (ok) ok = t.first() ? t.edit() : t.append();
    if (ok) {
        t.fieldByName(column).setValue(value);
        ok = t.post();
    }
    if (!ok && why)
        *why = t.lastError().isEmpty() ? QStringLiteral("no column \"%1\"").arg(column) : t.lastError();
    return ok;
}

} // namespace

bool storeZuoVideo(db::Database &zuodb, const QString &table, const QByteArray &video, QString *why) {
    return storeFirstRow(zuodb, table, QStringLiteral("infob"), video, why);
}

bool storeZuoText(db::Database &zuodb, const QString &table, const QString &text, QString *why) {
    return storeFirstRow(zuodb, table, QStringLiteral("info"), text, why);
}

// Each test compares fixed bytes at the start of the data or at offset 4 or 8. mid past the end
// returns fewer bytes, so short data fails those tests, and anything unmatched falls back to .mp4.
QString videoSuffix(const QByteArray &video) {
    if (video.startsWith("\x1a\x45\xdf\xa3")) return QStringLiteral(".webm");
    if (video.mid(4, 4) == "ftyp") return QStringLiteral(".mp4");
    if (video.startsWith("RIFF") && video.mid(8, 4) == "AVI ") return QStringLiteral(".avi");
    if (video.startsWith("\x30\x26\xb2\x75")) return QStringLiteral(".wmv");
    if (video.startsWith("OggS")) return QStringLiteral(".ogv");
    return QStringLiteral(".mp4");
}

// sid is written explicitly, even on an existing row. Only keys in contentColumns other than sid
// are copied, compared case-sensitively, so a key spelled differently from the canonical list is
// skipped.
bool storeContent(db::Database &main, int sid, const QVariantMap &values, QString *why) {
    db::Dataset vesk;
    db::QuietScope quiet(vesk);
    vesk.setDatabase(&main);
    vesk.setTableName(QStringLiteral("VESK"));
    bool ok = vesk.open();
    // An existing row with this sid is edited; otherwise a new row is appended.
    if (ok) ok = vesk.locate(QStringLiteral("sid"), sid) ? vesk.edit() : vesk.append();
    if (ok) {
        vesk.fieldByName(QStringLiteral("sid")).setInteger(sid);
        for (auto it = values.begin(); it != values.end(); ++it)
            if (contentColumns().contains(it.key()) && it.key() != QLatin1String("sid"))
                vesk.fieldByName(it.key()).setValue(it.value());
        ok = vesk.post();
    }
    // When opening, editing, appending or posting fails, nothing is stored and `why` holds the
    // dataset's last error.
    if (!ok && why) *why = vesk.lastError();
    return ok;
}

} // namespace vesk::lessonfile
