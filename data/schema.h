#pragma once
// Every table of the two study databases with its columns in stored order (the
// export walks them in this order), held as data in schema.cpp.
//
// Type mapping (column type -> declared SQL type -> what is stored):
//   integer    -> INTEGER       -> 64-bit integer (values are 32-bit)
//   short      -> SMALLINT      -> integer
//   auto       -> INTEGER PRIMARY KEY AUTOINCREMENT -> the row's key, never reused
//   float      -> DOUBLE        -> IEEE double
//   text(n)    -> VARCHAR(n)    -> UTF-8 text, cut to n characters when set
//   fixed(n)   -> CHAR(n)       -> UTF-8 text, cut to n characters, not padded
//   memo       -> TEXT          -> UTF-8 text of any length
//   picture    -> PICTUREBLOB   -> JPEG bytes
//   blob       -> BLOB          -> bytes
//   date       -> DATETEXT      -> text "dd/mm/yyyy hh:nn:ss"
//   date-time  -> DATETIMETEXT  -> text "dd/mm/yyyy hh:nn:ss"
//   boolean    -> BOOLINT       -> 0 / 1
// Table order is insertion order (rowid order). Names are quoted everywhere, so
// columns such as "break", "end" or "SET" need no care.
#include "data/database.h"

#include <QString>
#include <vector>

namespace vesk::db {

enum class StudyFile { Main, Media }; // "veskdb.abs", "zuodb.abs"

struct TableSchema {
    QString name;
    StudyFile file;
    std::vector<Column> columns;
    QStringList indexedColumns; // lookups by these stay fast on large tables
};

// Every table, main database first, in creation order.
const std::vector<TableSchema> &studyTables();
const TableSchema *tableSchema(const QString &name, StudyFile file = StudyFile::Main);

// Expands a compact column list such as "sid integer, sida text(3), q1..q150 short,
// tdate edate datetime" (several names before one type share it).
std::vector<Column> parseColumns(const QString &spec);

// Creates every table of one file (and its indexes) in an open database.
bool createStudyTables(Database &db, StudyFile file);

} // namespace vesk::db
