#pragma once
// The sentence maintenance of the experimenter's pages: removing a category of
// sentences (values bound), running a script the experimenter chose or typed,
// and dropping a table by name. Knows no widget.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace vesk::db {
class Database;
}

namespace vesk::crt {

// "Which sentences" in its order: Practice, Panic, Social, OCD, OCDIdio, PTSD,
// GAD, Neutral, My sentences, All sentences.
QStringList sentenceCategories();
// The title of the file dialog that adds a category ("Load panic sentences" ...).
QString addDialogTitle(int category);
// Deletes the category's sentences from "CRT". False (with *error) on failure.
bool dropSentences(db::Database &database, int category, QString *error = nullptr);
// Runs the statements of a script as they stand: the page exists to run them.
bool executeScript(db::Database &database, const QString &sql, QString *error = nullptr);

// What a typed query returned: the rows of its last statement that yields rows.
struct QueryResult {
    QStringList columns;
    std::vector<QVariantList> rows; // binary values read "(BLOB)"
    bool truncated = false;         // more rows than the cap; the first ones kept
    int changes = 0;                // rows changed by the statements
    QString error;                  // empty when every statement ran
    bool ok() const { return error.isEmpty(); }
};
inline constexpr int kQueryRowCap = 10000;
// Runs the statements the experimenter typed, as they stand (running them is the
// page's job), keeping the rows of the last one that returns rows. Statements
// before a failing one stay done.
QueryResult runQuery(db::Database &database, const QString &sql, int rowCap = kQueryRowCap);

enum class DropTable { Dropped, Missing, Failed };
// Drops the named table, matched exactly against the database's own tables.
DropTable dropTable(db::Database &database, const QString &table, QString *error = nullptr);

} // namespace vesk::crt
