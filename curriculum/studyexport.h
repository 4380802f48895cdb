#pragma once
// Reading the study's results tables through the database container's datasets
// into the export's plain data, in the order the .cdat file lists them.
#include "curriculum/cdatexport.h"
#include "data/database.h"

namespace vesk::db {
class Dataset;
class StudyTables;
} // namespace vesk::db

namespace vesk::hub {

// How a column of the database is written in the export.
cdat::ColumnType exportColumnType(db::ColumnType type);
// Every row of the dataset's table, first to last, with its columns in stored order.
// The dataset is opened if need be; its current row is restored afterwards.
cdat::ExportTable readExportTable(db::Dataset &table);
// "assess" (faces), "vidrate", "summary", "crtsummary", "dpsummary" and "regs".
cdat::ExportData readStudyExport(db::StudyTables &study);

} // namespace vesk::hub
