/*
 * Helpers behind the developer workbench: sqlite queries on the study database, a one-value ODBC
 * query to an outside server, and the comma-list tests. Each helper reports failure as text in an
 * error string or field instead of throwing, so callers only show it. runQuery is the read-only
 * path and execSql the write path. odbcFirstValue keeps its ODBC handles in a scoped holder, so
 * every early return frees them.
 */
#include "tasks/further/zutools.h"

#include "app/kelpounit.h"
#include "app/settings.h"
#include "data/database.h"

#include <QRegularExpression>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

namespace vesk::zu {

// ---- Study database ----

QueryResult runQuery(vesk::db::Database &db, const QString &sql) {
    // Accepts only one read-only statement, then maps each value to a QVariant by its storage
    // type.
    QueryResult r;
    if (!db.isConnected()) {
        r.error = db.unavailableMessage();
        return r;
    }
    const QByteArray text = sql.trimmed().toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db.handle(), text.constData(), static_cast<int>(text.size()), &stmt, &tail) !=
        SQLITE_OK) {
        r.error = QString::fromUtf8(sqlite3_errmsg(db.handle()));
        return r;
    }
    // Text made only of whitespace or comments prepares without error yet leaves stmt null.
    if (!stmt) {
        r.error = QStringLiteral("The SQL text holds no statement.");
        return r;
    }
    // Anything after the first statement other than blanks or a lone semicolon counts as a second
    // statement: "SELECT 1; DELETE FROM t" is refused, while "SELECT 1;" passes.
    const bool more = tail && QByteArray(tail).trimmed().size() > 0 && QByteArray(tail).trimmed() != ";";
    if (!sqlite3_stmt_readonly(stmt) || more) {
        sqlite3_finalize(stmt);
        r.error =
            more ? QStringLiteral("Open runs one query; use Exec SQL for several statements.")
                 : QStringLiteral("Open runs queries only; use Exec SQL for a statement that changes data.");
        return r;
    }
    const int n = sqlite3_column_count(stmt);
    for (int c = 0; c < n; ++c)
        r.columns << QString::fromUtf8(sqlite3_column_name(stmt, c));
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                row << QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT:
                row << QVariant(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_NULL:
                row << QVariant();
                break;
            // A blob shows only its size, such as "(16 bytes)".
            case SQLITE_BLOB:
                row << QVariant(QStringLiteral("(%1 bytes)").arg(sqlite3_column_bytes(stmt, c)));
                break;
            default:
                row << QVariant(
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, c)),
                                      sqlite3_column_bytes(stmt, c)));
            }
        }
        r.rows.push_back(row);
    }
    // A step error keeps the rows already read and adds the message.
    if (rc != SQLITE_DONE) r.error = QString::fromUtf8(sqlite3_errmsg(db.handle()));
    sqlite3_finalize(stmt);
    return r;
}

QueryResult dictionary(vesk::db::Database &db) {
    return runQuery(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid"));
}

QString execSql(vesk::db::Database &db, const QString &sql) {
    if (sql.trimmed().isEmpty()) return QStringLiteral("The SQL text holds no statement.");
    if (!db.exec(sql)) return db.lastError();
    // Open datasets notice rows added or removed by the statement.
    for (const QString &table : db.tableNames())
        db.touch(table);
    return {};
}

QString liveTable(const QString &sql) {
    // Compiled once. It matches only "select * from name", in any case, with an optional
    // semicolon. "SELECT * FROM results;" gives "results", while a WHERE clause, a column list or
    // a quoted name gives an empty string.
    static const QRegularExpression simple(
        QStringLiteral(R"(^\s*select\s+\*\s+from\s+([A-Za-z_][A-Za-z0-9_]*)\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = simple.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

QStringList tableList(vesk::db::Database &db) {
    QStringList names = db.tableNames();
    // The catalogue pseudo-entry goes last, after the real table names.
    names << QString::fromLatin1(kDictionary);
    return names;
}

QString dropTable(vesk::db::Database &db, const QString &table) {
    // The catalogue pseudo-entry is refused like an empty name.
    if (table.isEmpty() || table == QLatin1String(kDictionary))
        return QStringLiteral("No table is selected.");
    if (!db.tableExists(table)) return QStringLiteral("There is no table ") + table + QLatin1Char('.');
    return db.dropTable(table) ? QString() : db.lastError();
}

// ---- ODBC ----

OdbcSettings OdbcSettings::fromSettings() {
    OdbcSettings s;
    s.driver = vesk::settingText(QStringLiteral("odbc/driver"), QStringLiteral("MySQL ODBC 3.51 Driver"));
    s.server = vesk::settingText(QStringLiteral("odbc/server"), QStringLiteral("localhost"));
    s.port = vesk::setting(QStringLiteral("odbc/port"), 3306).toInt();
    s.user = vesk::settingText(QStringLiteral("odbc/user"), QString());
    s.password = vesk::settingText(QStringLiteral("odbc/password"), QString());
    s.database = vesk::settingText(QStringLiteral("odbc/database"), QStringLiteral("tests"));
    return s;
}

// Doubles each closing brace, so a value holding ';' or '}' stays one attribute: a}b becomes
// {a}}b}.
QString braceQuoted(const QString &value) {
    QString v = value;
    v.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + v + QLatin1Char('}');
}

QString connectionString(const OdbcSettings &s) {
    return QStringLiteral("DRIVER=%1;SERVER=%2;PORT=%3;DATABASE=%4;UID=%5;PWD=%6;")
        .arg(braceQuoted(s.driver), braceQuoted(s.server), QString::number(s.port), braceQuoted(s.database),
             braceQuoted(s.user), braceQuoted(s.password));
}

namespace {
// Joins every record, numbered from 1, until SQLGetDiagRec stops succeeding; with no records, a
// generic text stands in.
QString diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    QStringList out;
    SQLCHAR state[6] = {};
    SQLCHAR message[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    for (SQLSMALLINT i = 1;
         SQLGetDiagRec(type, handle, i, state, &native, message, sizeof message, &len) == SQL_SUCCESS; ++i)
        out << QString::fromUtf8(reinterpret_cast<const char *>(message));
    return out.isEmpty() ? QStringLiteral("ODBC call failed") : out.join(QLatin1Char('\n'));
}

bool ok(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// The three ODBC handles, freed in reverse order.
struct OdbcHandles {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    bool connected = false;
    // Frees in reverse order of allocation, and disconnects only when connected is set, as
    // SQLDisconnect needs a connected handle.
    ~OdbcHandles() {
        if (stmt) SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        if (connected) SQLDisconnect(dbc);
        if (dbc) SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env) SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
};
} // namespace

OdbcResult odbcFirstValue(const OdbcSettings &s, const QString &sql) {
    OdbcResult r;
    OdbcHandles h;
    if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h.env)) ||
        !ok(SQLSetEnvAttr(h.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)) ||
        !ok(SQLAllocHandle(SQL_HANDLE_DBC, h.env, &h.dbc))) {
        r.error = QStringLiteral("The ODBC driver manager is not available.");
        return r;
    }
    SQLSetConnectAttr(h.dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(5), 0);
    QByteArray conn = connectionString(s).toUtf8();
    // SQL_DRIVER_NOPROMPT makes the driver fail rather than open a dialog when attributes are
    // missing.
    const SQLRETURN rc =
        SQLDriverConnect(h.dbc, nullptr, reinterpret_cast<SQLCHAR *>(conn.data()),
                         static_cast<SQLSMALLINT>(conn.size()), nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    conn.fill('\0'); // the password does not linger
    if (!ok(rc)) {
        r.error = diagnostics(SQL_HANDLE_DBC, h.dbc);
        return r;
    }
    // Set only after a successful connect, so the destructor never disconnects an unconnected
    // handle.
    h.connected = true;
    QByteArray query = sql.toUtf8();
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, h.dbc, &h.stmt)) ||
        !ok(SQLExecDirect(h.stmt, reinterpret_cast<SQLCHAR *>(query.data()),
                          static_cast<SQLINTEGER>(query.size())))) {
        r.error = diagnostics(SQL_HANDLE_STMT, h.stmt);
        return r;
    }
    const SQLRETURN fetched = SQLFetch(h.stmt);
    // A query with no rows succeeds with an empty value.
    if (fetched == SQL_NO_DATA) {
        r.ok = true; // no row: nothing to show
        return r;
    }
    if (!ok(fetched)) {
        r.error = diagnostics(SQL_HANDLE_STMT, h.stmt);
        return r;
    }
    QByteArray value;
    char buf[256];
    SQLLEN got = 0;
    SQLRETURN part;
    // Reads column 1 as text in 256-byte pieces. While data remains, SQLGetData returns with info
    // and a full buffer of 255 bytes plus a terminator, so 255 are kept. The last call returns
    // SQL_SUCCESS with the remaining length, so a 600-byte value arrives as 255, 255 and 90.
    while (ok(part = SQLGetData(h.stmt, 1, SQL_C_CHAR, buf, sizeof buf, &got))) {
        if (got == SQL_NULL_DATA) break;
        const auto n = got == SQL_NO_TOTAL || got >= static_cast<SQLLEN>(sizeof buf)
                           ? sizeof buf - 1
                           : static_cast<size_t>(got);
        value.append(buf, static_cast<qsizetype>(n));
        if (part == SQL_SUCCESS) break;
    }
    r.ok = true;
    r.value = QString::fromUtf8(value);
    return r;
}

// ---- Function tests ----

namespace {
// Numbers of a comma list; the first that is not a number gives the error.
bool numbersOf(const QStringList &parts, std::vector<double> &out, QString &error) {
    // Blank parts are skipped, not reported: "1, ,2" gives {1, 2}, while "1,x" fails on "x".
    for (const QString &p : parts) {
        if (p.trimmed().isEmpty()) continue;
        bool isNumber = false;
        const double v = p.trimmed().toDouble(&isNumber);
        if (!isNumber) {
            error = QStringLiteral("'%1' is not a valid floating point value").arg(p.trimmed());
            return false;
        }
        out.push_back(v);
    }
    return true;
}

QString number(long double v) {
    // Fifteen significant digits in 'g' form, so 0.1 prints as 0.1 without trailing binary digits.
    return QString::number(static_cast<double>(v), 'g', 15);
}
} // namespace

TestOutput nonZeroMeanTest(const QString &answer) {
    TestOutput out;
    QStringList parts;
    ParseDelimited(parts, answer, QStringLiteral(","));
    out.lines = parts;
    std::vector<double> values;
    if (!numbersOf(parts, values, out.error)) return out;
    out.lines << QStringLiteral("----------Obtrianed above when You entered below---------") << answer
              << QStringLiteral("-----------------Your non zero mean is ------------------");
    // Keeps exactly three values: "4,6" becomes {4, 6, 0}, and "1,2,3,4" keeps only 1, 2 and 3.
    values.resize(3, 0.0); // missing numbers count as 0, which the mean ignores
    out.lines << number(non_zero_mean(values));
    return out;
}

TestOutput listTest(const QString &answer) {
    TestOutput out;
    QStringList parts;
    ParseDelimited(parts, answer, QStringLiteral(","));
    out.lines = parts;
    std::vector<double> values;
    if (!numbersOf(parts, values, out.error)) return out;
    out.lines << QStringLiteral("------------ Got above when you entered below -------") << answer
              << QStringLiteral("------------ Here is your List   -------------------");
    QList<float> list;
    list.reserve(kListCapacity);
    const auto entryLine = [&list](float v) {
        return QStringLiteral("List now contains %1 elemnets and its value is : %2")
            .arg(list.size())
            .arg(number(static_cast<long double>(v)));
    };
    for (const double v : values) {
        list.append(static_cast<float>(v));
        out.lines << entryLine(list.last());
    }
    const QString rule(55, QLatin1Char('='));
    out.lines << rule << QStringLiteral("The List now contains %1 elements.").arg(list.size()) << rule;
    // Each round drops the oldest value and appends kListAppend, so a list of two values stays at
    // two. An empty list grows to one in the first round and stays there.
    for (int j = 0; j < kListRounds; ++j) {
        if (!list.isEmpty()) list.removeFirst(); // nothing to delete when the answer was empty
        list.append(kListAppend);
        for (const float v : list)
            out.lines << entryLine(v);
        out.lines << rule << QStringLiteral("Loop iteration  %1").arg(j);
    }
    return out;
}

} // namespace vesk::zu
