/*
 * Turns the study's results tables into export data: each table is walked with its columns mapped
 * to export types, and the assess table contributes only its faces column. A scoped helper opens a
 * closed dataset for the walk and afterwards closes it again, or returns an already open one to
 * its former row. Reading for export therefore leaves the forms' view of the tables as it was.
 */
#include "curriculum/studyexport.h"

#include "data/runrecord.h"

#include "data/dataset.h"
#include "data/studytables.h"

namespace vesk::hub {

cdat::ColumnType exportColumnType(db::ColumnType type) {
    using D = db::ColumnType;
    using C = cdat::ColumnType;
    switch (type) {
    case D::Integer:
    case D::AutoInc:
        return C::Integer;
    case D::Short:
        return C::Int16;
    case D::Float:
        return C::Float;
    case D::Text:
    case D::FixedText:
    case D::Memo:
        return C::Text;
    case D::Date:
        return C::Date;
    case D::DateTime:
        return C::DateTime;
    case D::Boolean:
        return C::Boolean;
    case D::Picture:
    case D::Blob:
        return C::Blob;
    }
    // Reached only for a value outside the listed enumerators.
    return C::Other;
}

namespace {
// Opens the table for the walk and puts it back as it was.
class TableWalk {
  public:
    // A pending edit is posted first, so the walk reads stored data and the restore returns to a
    // stored row.
    explicit TableWalk(db::Dataset &t) : t_(t), wasOpen_(t.isOpen()), row_(t.isOpen() ? t.rowId() : 0) {
        if (t_.isEditing()) t_.post();
        if (!wasOpen_) t_.open();
    }
    ~TableWalk() {
        // A saved row of 0 means there was no row to go back to.
        if (!wasOpen_)
            t_.close();
        else if (row_ != 0)
            t_.gotoRowId(row_);
    }

  private:
    db::Dataset &t_;
    bool wasOpen_;
    qint64 row_;
};
} // namespace

cdat::ExportTable readExportTable(db::Dataset &table) {
    TableWalk walk(table);
    cdat::ExportTable out;
    // A dataset that still fails to open yields a table with no columns or rows.
    if (!table.isOpen()) return out;
    for (const db::Column &c : table.columns())
        out.columns.append({c.name, exportColumnType(c.type)});
    // Binary columns never reach the export; their bytes are not read.
    QList<int> wanted;
    for (int i = 0; i < out.columns.size(); ++i) {
        if (out.columns[i].type != cdat::ColumnType::Blob) wanted << i;
    }
    // One query per column, in table order.
    for (int c : wanted) {
        const QVariantList values = table.columnValues(out.columns[c].name);
        // Rows are made as long as the longest column seen so far, each pre-filled with one null
        // per column; Blob columns are never filled and stay null.
        if (out.rows.size() < values.size()) out.rows.resize(values.size(), QVariantList(out.columns.size()));
        for (qsizetype r = 0; r < values.size(); ++r)
            out.rows[r][c] = values[r];
    }
    return out;
}

cdat::ExportData readStudyExport(db::StudyTables &study) {
    cdat::ExportData d;
    {
        db::Dataset &assess = study.assess();
        // Trial lines still in the journal (a run left by a crash) go out too.
        if (assess.database()) db::foldTrialJournal(*assess.database());
        // Scoped to this block, so assess is restored before the other tables are read.
        TableWalk walk(assess);
        if (assess.isOpen()) {
            for (const QVariant &v : assess.columnValues(QStringLiteral("faces")))
                d.faces << v.toString();
        }
    }
    d.vidrate = readExportTable(study.vidrate());
    d.summary = readExportTable(study.summary());
    d.crtsummary = readExportTable(study.crtsummary());
    d.dpsummary = readExportTable(study.dpsummary());
    d.regs = readExportTable(study.regs());
    return d;
}

} // namespace vesk::hub
