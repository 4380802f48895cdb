#pragma once
// The demo study: a new study whose experiment definitions, lesson rows, pictures
// and participants come from readable text sources (assets/demo), so the program
// is usable on a fresh machine.
//
// Source files hold records of "key = value" lines; "# ..." lines are comments.
// A line "[name]" starts a new record. A value "<<END" takes the following lines
// up to a line "END" (a memo); a value "@file" takes the whole text of that file,
// relative to the source file's folder; it must be a regular file inside the
// sources' folder, of at most 8 MB. Keys are column names of the table the
// file fills; every value is checked against the column's type and size.
//
//   defaults.def          values every definition starts from
//   definitions/*.def     one experiment definition ("EXP" row) per file, in file-name order
//   lessons.txt           "VESK" lesson rows, one record each
//   participants.txt      "regs" rows; "password" is given in plain text and stored hashed
//   pictures.txt          generated pictures for "Veskpic2": fname, kind (face|pattern),
//                         mood (angry|happy|neutral) or text, colour
#include <QHash>
#include <QString>
#include <functional>
#include <vector>

namespace vesk::db {

// One "key = value" of a source file, with where it came from.
struct SourceValue {
    QString key, value;
    int line = 0;
};
struct SourceRecord {
    QString file;
    int line = 0; // where the record starts
    std::vector<SourceValue> values;
    QString value(const QString &key) const;
};

// Reads a source file into records. Returns false with a message naming the file
// and line on a syntax error or an "@file" that cannot be used. root is the
// sources' folder an "@file" must lie in ("": the source file's own folder).
bool readSourceRecords(const QString &path, std::vector<SourceRecord> &records, QString *error,
                       const QString &root = {});
constexpr qint64 kMaxIncludedBytes = 8 * 1024 * 1024;

// The folder of the demo sources: $VESK_DEMO_SOURCES, else assets/demo beside or
// one level above the program's folder; "" when none exists.
QString demoSourceFolder();

// Checks one definition as its task will at its start: its name and every column
// (lower-case names, the defaults applied) in; "" when it passes, else what is wrong
// (definition, line and field).
using DefinitionCheck = std::function<QString(const QString &name, const QHash<QString, QString> &columns)>;

// Builds the demo study in dir (which must not hold a study yet) from the sources.
// Every source is checked before anything is written, each definition also by
// checkDefinition when given; on failure nothing is left behind and error names
// the file, line and column at fault.
bool createDemoStudy(const QString &dir, const QString &sourceFolder, QString *error,
                     const DefinitionCheck &checkDefinition = {});

} // namespace vesk::db
