/*
 * Reads questionnaire answers from SQLite study databases, turns them into the report's scale
 * scores, and writes any loaded table as CSV. readExamFile opens a file read-only, applying a key
 * when one is given. It checks the file by listing its tables, then loads each requested table in
 * full into an ExamTable. readItems copies items q<first>..q<last> from two records into one
 * ItemVector, and computeScores applies the ScoreDefs of scoreTable in order. Each score is the
 * ScoreDef's constant plus its plus items minus its minus items, so the result has one entry per
 * ScoreDef, in table order. tableCsv writes an ExamTable back out with the columns and rows it was
 * read with.
 */
#include "analysis/examscores.h"

#include "data/database.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <QStringList>
#include <QVariant>
#include <cmath>

namespace vesk::analysis::exam {

// One caption per box, kBoxes in all.
const char *const kBoxTitles[kBoxes] = {"Anxiety and mood", "Worry", "The inventory of Social Interactions",
                                        "Trauma",           "PI",    "OCI"};

namespace {

// Inclusive of last. Example: range(407, 489, 2) gives the 42 odd items 407..489. It is empty when
// first > last.
std::vector<int> range(int first, int last, int step = 1) {
    std::vector<int> items;
    for (int i = first; i <= last; i += step)
        items.push_back(i);
    return items;
}

// Shifts each item by one, so each odd frequency item below is paired with the even distress item
// after it (409 gives 410).
std::vector<int> plusOne(const std::vector<int> &items) {
    std::vector<int> next;
    for (int i : items)
        next.push_back(i + 1);
    return next;
}

// The order of the add calls is the order of computeScores' results, so inserting a row shifts the
// index of every later score.
std::vector<ScoreDef> buildTable() {
    std::vector<ScoreDef> t;
    const auto add = [&t](Box box, const QString &label, std::vector<int> plus, std::vector<int> minus = {},
                          int constant = 0) {
        t.push_back({box, label, std::move(plus), std::move(minus), constant});
    };
    const auto single = [&add](Box box, int item) { add(box, QStringLiteral("Item %1:").arg(item), {item}); };

    using enum Box;
    // Ten plus items, ten minus items and 50: answers of 1 everywhere give 50 + 10 - 10 = 50.
    add(Anxiety, "State Anxiety (20-80):", {3, 4, 6, 7, 9, 12, 13, 14, 17, 18},
        {1, 2, 5, 8, 10, 11, 15, 16, 19, 20}, 50);
    // Eleven plus items, nine minus items and 45: answers of 1 everywhere give 45 + 11 - 9 = 47.
    add(Anxiety, "Trait Anxiety (20-80): ", {22, 24, 25, 28, 29, 31, 32, 35, 37, 38, 40},
        {21, 23, 26, 27, 30, 33, 34, 36, 39}, 45);
    add(Anxiety, "Anxiety Sensitivity (0-64):   ", range(41, 56));
    add(Anxiety, "Beck Depression Inventory (0-63):    ", range(57, 78));
    add(Anxiety, "          Suicide (0-4):               ", {65});
    // Thirteen plus items, eighteen minus items and a constant of 19.
    add(Anxiety, "Social Des (0-33): ", {111, 113, 117, 118, 119, 120, 122, 123, 130, 131, 136, 138, 140},
        {109, 110, 112, 114, 115, 121, 124, 125, 126, 128, 129, 132, 133, 134, 135, 137, 139, 141}, 19);

    add(Worry, "Worry Total (0-120):  ", range(79, 108));
    add(Worry, "    Worry (Relationships 0-20) :  ", {79, 84, 91, 95, 103});
    add(Worry, "   Worry (Aimless Future 0-20):", {80, 83, 86, 100, 104});
    add(Worry, "   Worry (Work Incompetence 0-20) : ", {81, 90, 92, 93, 105});
    add(Worry, "   Worry (Financial issues 0-20):", {82, 96, 97, 101, 106});
    add(Worry, "   Worry (Socio-political issues 0-20):", {85, 89, 99, 102, 108});
    // The report computes a sixth subscale that has no label of its own.
    add(Worry, "   Worry (items 87, 88, 94, 98, 107):", {87, 88, 94, 98, 107});

    add(Social, "Distress in social situations(0-64):   ", range(142, 154));
    add(Social, "Items 155-167:", range(155, 167));
    add(Social, "Items 168-187:", range(168, 187));
    add(Social, "Items 188-196:", range(188, 196));
    add(Social, "Items 197-216:", range(197, 216));
    single(Social, 217);
    single(Social, 218);
    add(Social, "Duration of social anxieties (0-less that 3 months, 2:  More than 3 years):  ", {219});

    add(Trauma, "Number of traumatic events (0-11): ", range(301, 311));
    for (int item = 312; item <= 320; ++item)
        single(Trauma, item);
    add(Trauma, "Items 321-337:", range(321, 337));
    add(Trauma, "Interference (0-8):  ", range(338, 345));

    add(Panic, "Physical sensations during panic attacks (0-54): ", range(346, 359));
    add(Panic, "Items 360-370:", range(360, 370));
    add(Panic, "Items 371-382:", range(371, 382));
    add(Panic, "Degree of avoidance (items 383-393):", range(383, 393));
    for (int item = 384; item <= 387; ++item)
        single(Panic, item);
    // Items 389..396 summed, item 388 subtracted, plus 9.
    add(Panic, "Items 389-396 less item 388:", range(389, 396), {388}, 9);
    for (int item = 397; item <= 406; ++item)
        single(Panic, item);

    // Odd items 407..489 for frequency and even items 408..490 for distress, 42 of each.
    add(Obsessive, "Total Freqarray[uency(0-168): ", range(407, 489, 2));
    add(Obsessive, "Total Distress (0-168):      ", range(408, 490, 2));
    const struct {
        const char *name;
        std::vector<int> items;
    } subscales[] = {
        {"Washing", {409, 413, 421, 447, 449, 459, 481, 489}},
        {"Checking", {411, 419, 423, 425, 443, 453, 467, 469, 485}},
        {"Doubting", {457, 479, 487}},
        {"Ordering", {433, 435, 451, 463, 475}},
        {"Obsessing", {407, 429, 431, 439, 445, 461, 465, 471}},
        {"Hoarding", {417, 427, 473}},
        {"Neutralizing", {415, 437, 441, 455, 477, 483}},
    };
    // Each subscale adds a frequency row and then its distress row, so the two always sit next to
    // each other.
    for (const auto &s : subscales) {
        add(Obsessive, QLatin1String(s.name) + QStringLiteral(" frequency:"), s.items);
        add(Obsessive, QLatin1String(s.name) + QStringLiteral(" distress:"), plusOne(s.items));
    }
    return t;
}

// Reads `first`..`last` of a record into q; kMissing when there is none.
QString readBlock(const ExamRecord &record, int first, int last, ItemVector &q) {
    // With no record, nothing is read and no error is given; the items of this block keep whatever
    // q already held.
    if (!record.exists()) return {};
    const ExamTable &t = *record.table;
    for (int item = first; item <= last; ++item) {
        const QString name = QStringLiteral("q%1").arg(item);
        const int c = t.column(name);
        // A missing column stops the read at once; items read before it stay set in q.
        if (c < 0) return QStringLiteral("The table \"%1\" has no column \"%2\".").arg(t.name, name);
        const QVariant v = t.rows[static_cast<size_t>(record.row)].value(c);
        const QString text = v.toString().trimmed();
        // A null or blank cell counts as 0, not as an error.
        if (v.isNull() || text.isEmpty()) {
            q.set(item, 0);
            continue;
        }
        bool ok = false;
        // Text is parsed from its trimmed form, so " 3 " reads as 3; numeric cells convert
        // directly.
        const double d = v.typeId() == QMetaType::QString ? text.toDouble(&ok) : v.toDouble(&ok);
        if (!ok || !std::isfinite(d) || std::fabs(d) > 1e6)
            return QStringLiteral("Record %1 of \"%2\": %3 holds \"%4\", which is not a number.")
                .arg(record.row + 1)
                .arg(t.name, t.columns.value(c), v.toString());
        // Values pass only if finite and at most 1e6 in size, then round half away from zero (2.5
        // gives 3).
        q.set(item, static_cast<int>(std::lround(d)));
    }
    return {};
}

} // namespace

const std::vector<ScoreDef> &scoreTable() {
    // Built once on the first call; C++ makes this static initialization run only once, even if
    // threads call it at the same time.
    static const std::vector<ScoreDef> table = buildTable();
    return table;
}

ItemRead readItems(const ExamRecord &items, const ExamRecord &items2) {
    ItemRead r;
    r.error = readBlock(items, kItemsFirst, kItemsLast, r.q);
    // The second block is read only when the first succeeded, so error holds the first failure.
    if (r.ok()) r.error = readBlock(items2, kItems2First, kItems2Last, r.q);
    return r;
}

std::vector<int> computeScores(const ItemVector &q) {
    std::vector<int> scores;
    for (const ScoreDef &s : scoreTable()) {
        int v = s.constant;
        // Item numbers index q directly, so every item named in scoreTable must be one that q can
        // address.
        for (int i : s.plus)
            v += q[i];
        for (int i : s.minus)
            v -= q[i];
        scores.push_back(v);
    }
    return scores;
}

int ExamTable::column(const QString &wanted) const {
    // Case-insensitive; the first matching column wins, and -1 means none.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(wanted, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant ExamTable::value(int row, const QString &name) const {
    const int c = column(name);
    // An unknown column or a row out of range gives an invalid QVariant, which cellText turns into
    // empty text.
    if (c < 0 || row < 0 || row >= static_cast<int>(rows.size())) return {};
    return rows[static_cast<size_t>(row)].value(c);
}

const ExamTable *ExamFile::table(const QString &name) const {
    for (const ExamTable &t : tables)
        if (t.name.compare(name, Qt::CaseInsensitive) == 0) return &t;
    return nullptr;
}

namespace {

QVariant columnValue(sqlite3_stmt *st, int c) {
    // Maps each SQLite storage class to a QVariant; NULL falls to the default and becomes an
    // invalid QVariant.
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(st, c));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, c);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                 sqlite3_column_bytes(st, c));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
    default:
        return {};
    }
}

// Runs one query and returns its columns and rows; false with the engine's message.
bool query(sqlite3 *h, const QString &sql, ExamTable &out, QString &error) {
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(h));
        // sqlite3_finalize accepts a null statement, so this is a no-op when prepare made none.
        sqlite3_finalize(st);
        return false;
    }
    // Column names are taken before stepping, so a table with no rows still gets its header.
    const int n = sqlite3_column_count(st);
    for (int c = 0; c < n; ++c)
        out.columns << QString::fromUtf8(sqlite3_column_name(st, c));
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList row;
        for (int c = 0; c < n; ++c)
            row << columnValue(st, c);
        out.rows.push_back(std::move(row));
    }
    // A failed step leaves the rows read so far in out, but the false return makes readExamFile
    // discard them.
    if (rc != SQLITE_DONE) error = QString::fromUtf8(sqlite3_errmsg(h));
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

} // namespace

ExamFile readExamFile(const QString &path, const QByteArray &key, const QStringList &tables) {
    ExamFile file;
    const QString name = QFileInfo(path).fileName();
    if (!QFileInfo(path).isFile()) {
        file.error = QStringLiteral("\"%1\" does not exist.").arg(name);
        return file;
    }
    // A read-only open of a file in WAL mode makes its two journal files when they
    // are missing; they go again once the file is closed.
    QStringList made;
    // Only journal files that did not exist before the open are recorded, so pre-existing ones are
    // never removed below.
    for (const char *suffix : {"-wal", "-shm"})
        if (!QFileInfo::exists(path + QLatin1String(suffix))) made << path + QLatin1String(suffix);
    sqlite3 *h = nullptr;
    // SQLite returns a handle even when the open fails, to carry the message; a null handle means
    // memory ran out.
    if (sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        file.error =
            QStringLiteral("\"%1\" cannot be opened: %2")
                .arg(name, h ? QString::fromUtf8(sqlite3_errmsg(h)) : QStringLiteral("out of memory"));
    } else if (!key.isEmpty() && sqlite3_key(h, key.constData(), static_cast<int>(key.size())) != SQLITE_OK) {
        file.error =
            QStringLiteral("\"%1\" cannot be opened: %2").arg(name, QString::fromUtf8(sqlite3_errmsg(h)));
    } else {
        sqlite3_busy_timeout(h, 5000);
        // query_only refuses writes on this connection; the result is not checked because the
        // reads below fail anyway on a bad file.
        sqlite3_exec(h, "PRAGMA query_only=ON; PRAGMA temp_store=MEMORY;", nullptr, nullptr, nullptr);
        ExamTable schema;
        QString why;
        // A wrong key shows at the first statement.
        if (!query(h, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"), schema, why)) {
            file.error =
                QStringLiteral("\"%1\" cannot be opened: wrong password, or not a study database (%2).")
                    .arg(name, why);
        }
        for (const QString &t : tables) {
            if (!file.ok()) break;
            ExamTable table;
            table.name = t;
            // The name is quoted before it goes into the SQL, and ordering by rowid gives the
            // record order that row indices refer to.
            if (!query(h, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(db::quoteName(t)), table,
                       why)) {
                file.error =
                    QStringLiteral("\"%1\" is not a study database: the table \"%2\" cannot be read (%3).")
                        .arg(name, t, why);
                break;
            }
            file.tables.push_back(std::move(table));
        }
    }
    // sqlite3_close_v2 accepts a null handle, so this runs on every path.
    sqlite3_close_v2(h);
    // A created -shm file is always removed; a created -wal file is removed only when empty, so a
    // journal that still holds data is kept.
    for (const QString &f : made)
        if (QFileInfo(f).exists() && (!f.endsWith(QLatin1String("-wal")) || QFileInfo(f).size() == 0))
            QFile::remove(f);
    // Any error leaves no tables, so callers never see a partial file.
    if (!file.ok()) file.tables.clear();
    return file;
}

namespace {
QString csvField(const QString &text) {
    // Quotes only fields that contain a comma, quote, CR or LF. Example: a"b becomes "a""b".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString cellText(const QVariant &v) {
    if (!v.isValid() || v.isNull()) return {};
    // Doubles are written with 15 significant digits, so 0.1 prints as "0.1"; other types use
    // QVariant's own text.
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}
} // namespace

QString tableCsv(const ExamTable &table) {
    QStringList lines;
    QStringList header;
    for (const QString &name : table.columns)
        header << csvField(name);
    lines << header.join(QLatin1Char(','));
    for (const QVariantList &row : table.rows) {
        QStringList fields;
        for (const QVariant &v : row)
            fields << csvField(cellText(v));
        lines << fields.join(QLatin1Char(','));
    }
    // Rows are joined as they are, without padding, and the text ends with a newline.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace vesk::analysis::exam
