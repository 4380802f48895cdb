/*
 * Lists the sentence categories of the "CRT" table and runs the experimenter's SQL against the
 * database. A category is an index into kCategories, and sentenceCategories, addDialogTitle and
 * dropSentences all use that same index, checked against kAll. runQuery walks a multi-statement
 * text one statement at a time using the tail pointer from sqlite3_prepare_v2. It keeps the rows
 * of the last statement that returns columns, up to a cap. Every function that writes calls touch
 * on the affected tables afterwards, so their datasets read the data again.
 */
#include "tasks/interpretation/crtsql.h"

#include "data/database.h"

#include <sqlite3.h>

namespace vesk::crt {

namespace {
// One entry per category, in the order sentenceCategories returns them; the position in
// kCategories is the category number the other functions take.
struct Category {
    const char *item;
    const char *title;
    const char *stype; // nullptr: by number or every row
};
const Category kCategories[] = {
    {"Practice", "Load practice sentences", "Prac"},
    {"Panic", "Load panic sentences", "PD"},
    {"Social", "Load social sentences", "SP"},
    {"OCD", "Load OCD sentences", nullptr},
    {"OCDIdio", "Load OCDIdio sentences", "OCDIdio"},
    {"PTSD", "Load PTSD sentences", "PTSD"},
    {"GAD", "Load GAD sentences", "GAD"},
    {"Neutral", "Load neutral sentences", "NEUT"},
    {"My sentences", "Load my sentences", "subsent"},
    {"All sentences", "Load all sentences", nullptr},
};
// kOcd is the index of "OCD" and kAll the index of "All sentences"; these are the only entries
// with a null stype, so dropSentences handles both before it reads stype.
constexpr int kOcd = 3;
constexpr int kAll = 9;
constexpr int kFirstOcdNumber = 3; // the obsessive-compulsive categories are 3 ... 9
constexpr int kLastOcdNumber = 9;

// Writes text to *error only when the caller passed a pointer, and returns false, so callers can
// write "return fail(...)" or "ok || fail(...)".
bool fail(QString *error, const QString &text) {
    if (error) *error = text;
    return false;
}
} // namespace

QStringList sentenceCategories() {
    QStringList out;
    for (const Category &c : kCategories)
        out << QLatin1String(c.item);
    return out;
}

QString addDialogTitle(int category) {
    // A negative index, or one past kAll (9), gives an empty title instead of reading outside the
    // array.
    if (category < 0 || category > kAll) return {};
    return QLatin1String(kCategories[category].title);
}

bool dropSentences(db::Database &database, int category, QString *error) {
    if (category < 0 || category > kAll) return fail(error, QStringLiteral("No such group of sentences."));
    // Picks one of three DELETEs and binds every value: category 9 empties the table, category 3
    // removes STYPEN 3 to 9 inclusive, and any other, e.g. 1, removes rows whose STYPE is "PD".
    const bool ok = [&] {
        if (category == kAll) return db::Statement(database, QStringLiteral("DELETE FROM CRT")).run();
        if (category == kOcd) {
            db::Statement st(database, QStringLiteral("DELETE FROM CRT WHERE STYPEN >= ?1 AND STYPEN <= ?2"));
            st.bind(1, kFirstOcdNumber).bind(2, kLastOcdNumber);
            return st.run();
        }
        db::Statement st(database, QStringLiteral("DELETE FROM CRT WHERE STYPE = ?1"));
        st.bind(1, QLatin1String(kCategories[category].stype));
        return st.run();
    }();
    // Runs whether the delete succeeded or not, so the table's dataset always reads again.
    database.touch(QStringLiteral("CRT"));
    return ok || fail(error, database.lastError());
}

bool executeScript(db::Database &database, const QString &sql, QString *error) {
    // The whole script goes to exec in one call; since it may have changed any table, every table
    // is touched afterwards.
    const bool ok = database.exec(sql);
    for (const QString &t : database.tableNames())
        database.touch(t);
    return ok || fail(error, database.lastError());
}

QueryResult runQuery(db::Database &database, const QString &sql, int rowCap) {
    QueryResult r;
    sqlite3 *handle = database.handle();
    // With no handle the result carries unavailableMessage as its error and no rows.
    if (!handle) {
        r.error = database.unavailableMessage();
        return r;
    }
    // The UTF-8 bytes stay alive in text for the whole loop, because next and end point into them.
    const QByteArray text = sql.toUtf8();
    const char *next = text.constData();
    const char *const end = next + text.size();
    // Stops at the end of the text or at the first error; statements that already ran are not
    // undone.
    while (next < end && r.error.isEmpty()) {
        sqlite3_stmt *st = nullptr;
        const char *tail = nullptr;
        // tail points just past the statement that was compiled, so each pass consumes one
        // statement: "DELETE FROM X; SELECT 1" compiles the DELETE first, then the SELECT.
        if (sqlite3_prepare_v2(handle, next, static_cast<int>(end - next), &st, &tail) != SQLITE_OK) {
            r.error = QString::fromUtf8(sqlite3_errmsg(handle));
            sqlite3_finalize(st);
            break;
        }
        next = tail;
        if (!st) continue; // only white space or a comment was left
        const int columns = sqlite3_column_count(st);
        // Only a statement that has columns resets the result, so a later UPDATE leaves the rows
        // of an earlier SELECT in place.
        if (columns > 0) {
            r.columns.clear();
            r.rows.clear();
            r.truncated = false;
            for (int c = 0; c < columns; ++c)
                r.columns << QString::fromUtf8(sqlite3_column_name(st, c));
        }
        int step;
        while ((step = sqlite3_step(st)) == SQLITE_ROW) {
            // Rows past the cap are stepped but not stored: with a cap of 10000 and 10500 rows,
            // 10000 are kept and truncated is set.
            if (static_cast<int>(r.rows.size()) >= rowCap) {
                r.truncated = true;
                continue; // the statement still runs to its end
            }
            QVariantList row;
            for (int c = 0; c < columns; ++c) {
                // The conversion follows each value's storage type in this row; NULL falls to
                // default and becomes an invalid QVariant.
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER:
                    row << QVariant(static_cast<qint64>(sqlite3_column_int64(st, c)));
                    break;
                case SQLITE_FLOAT:
                    row << QVariant(sqlite3_column_double(st, c));
                    break;
                case SQLITE_TEXT:
                    row << QVariant(
                        QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                          sqlite3_column_bytes(st, c)));
                    break;
                case SQLITE_BLOB:
                    row << QVariant(QStringLiteral("(BLOB)"));
                    break;
                default:
                    row << QVariant();
                    break;
                }
            }
            r.rows.push_back(std::move(row));
        }
        // Any result other than SQLITE_DONE sets the error, and the loop's condition then stops it
        // after this statement is finalized.
        if (step != SQLITE_DONE) r.error = QString::fromUtf8(sqlite3_errmsg(handle));
        // Changes are added only for statements without columns, using the row count SQLite
        // reports for the statement just run.
        if (columns == 0) r.changes += sqlite3_changes(handle);
        sqlite3_finalize(st);
    }
    // The tables' datasets read again whatever the statements changed.
    for (const QString &t : database.tableNames())
        database.touch(t);
    return r;
}

DropTable dropTable(db::Database &database, const QString &table, QString *error) {
    // The name must be one of the database's tables, exactly; it never becomes SQL
    // text of its own.
    if (table.isEmpty() || !database.tableNames().contains(table)) return DropTable::Missing;
    // On success the result is Dropped; otherwise the database's last error goes to *error and the
    // result is Failed.
    if (database.dropTable(table)) return DropTable::Dropped;
    fail(error, database.lastError());
    return DropTable::Failed;
}

} // namespace vesk::crt
