#pragma once
// The developer form's tools, with no widget: SQL on the study database (query,
// statement, table list, drop), the ODBC test connection, and the texts of the
// function tests. Each returns its result; the form shows it.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace vesk::db {
class Database;
}

namespace vesk::zu {

// "Choose program:" items and the programme numbers they stand for.
struct ProgramChoice {
    const char *name;
    int programme;
};
inline constexpr ProgramChoice kProgramChoices[] = {
    {"Social anxiety", 0}, {"Tric", 1},    {"Sexual Dysf", 2},
    {"Screening", 9},      {"New CBT", 5}, {"Idio with test", 140},
};

// Conversion tests.
inline const char *const kConversionLetters = "VOZ";
constexpr int kConversionNumber = 1626;

// The database's own catalogue, listed under this name.
inline const char *const kDictionary = "Dictionary";

// Tone of the "Sounds" page.
constexpr double kToneMs = 200;
constexpr double kToneVolume = 0.4;
inline const char *const kDefaultFrequency = "100";

// The result of a query: column names and rows of values.
struct QueryResult {
    QStringList columns;
    std::vector<QVariantList> rows;
    QString error; // empty on success
};

// Runs one statement that only reads; a statement that would write is refused.
QueryResult runQuery(vesk::db::Database &db, const QString &sql);
// The catalogue: type, name, table and definition of every schema object.
QueryResult dictionary(vesk::db::Database &db);
// Executes the SQL text (one or more statements); "" on success, else the error.
QString execSql(vesk::db::Database &db, const QString &sql);
// The one table a "SELECT * FROM name" query reads, for a live (editable) result; "" otherwise.
QString liveTable(const QString &sql);
// The study's tables, the catalogue last.
QStringList tableList(vesk::db::Database &db);
// Drops a table of the study; "" on success, else why not.
QString dropTable(vesk::db::Database &db, const QString &table);

// ODBC test connection; the settings "odbc/..." with the specified defaults.
struct OdbcSettings {
    QString driver;
    QString server;
    int port = 3306;
    QString user;
    QString password; // never shown or logged
    QString database;
    static OdbcSettings fromSettings();
};
// A value inside braces, so ";" or "=" in it cannot add keywords.
QString braceQuoted(const QString &value);
QString connectionString(const OdbcSettings &s);
struct OdbcResult {
    bool ok = false;
    QString value; // first field of the first row
    QString error;
};
// Connects, runs the query and reads the first field of the first row.
OdbcResult odbcFirstValue(const OdbcSettings &s, const QString &sql);
inline const char *const kOdbcQuery = "SELECT * FROM bdi";

// Function tests. Numbers are parsed with a point; non-numbers give an error text.
struct TestOutput {
    QStringList lines;
    QString error; // the conversion failure, shown once; lines then hold what came before
};
// Non-zero mean of the first three numbers; missing ones count as 0.
TestOutput nonZeroMeanTest(const QString &answer);
// The list test: 5-entry float list filled from the answer, then 251 rounds of
// deleting the first entry (when there is one) and appending 3.14.
TestOutput listTest(const QString &answer);
constexpr int kListRounds = 251;
constexpr float kListAppend = 3.14f;
constexpr int kListCapacity = 5;

} // namespace vesk::zu
