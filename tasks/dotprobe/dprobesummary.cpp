/*
 * Stores and reads dpsummary rows through a fresh db::Dataset in each call, so no cursor state is
 * kept between calls. save appends one row built from a run's Summary and the participant's
 * RunContext. games scans every row and keeps those whose sid and sida match. load and remove find
 * a row by its row id. Each method returns false, an empty list or nullopt when no database was
 * given or the table does not open.
 */
#include "tasks/dotprobe/dprobesummary.h"

#include "data/dataset.h"

#include <QDateTime>

namespace vesk::dprobe {

namespace {
bool openTable(db::Dataset &t, db::Database *database) {
    // A null database gives false before the dataset is touched.
    if (!database) return false;
    t.setDatabase(database);
    t.setTableName(QString::fromLatin1(kSummaryTable));
    return t.open();
}
// A row belongs to the participant only when both sid (compared as a variant) and sida (compared
// as text) match.
bool ofParticipant(db::Dataset &t, const db::RunContext &c) {
    return t.fieldByName(QStringLiteral("sid")).value() == c.sid &&
           t.fieldByName(QStringLiteral("sida")).asString() == c.sida;
}
} // namespace

bool SummaryStore::save(const Summary &summary, const db::RunContext &context) {
    db::Dataset t;
    // If the append fails, nothing is written.
    if (!openTable(t, db_) || !t.append()) return false;
    const auto set = [&t](const char *column, const QVariant &v) {
        t.fieldByName(QString::fromLatin1(column)).setValue(v);
    };
    const Stats &s = summary.stats;
    set("sid", context.sid);
    set("sida", context.sida);
    set("session", context.session);
    // tdate is stamped with the time of saving, not taken from the summary.
    t.fieldByName(QStringLiteral("tdate")).setDateTime(QDateTime::currentDateTime());
    set("veskver", context.veskver);
    set("level", s.level);
    // Each condition's mean and count go to the columns at the same index in the two parallel
    // column tables.
    for (int c = 0; c < kConditions; ++c) {
        set(kMeanColumns[c], s.mean[static_cast<size_t>(c)]);
        set(kCountColumns[c], s.count[static_cast<size_t>(c)]);
    }
    set("totn", summary.trials);
    set("overallrt", s.overallrt);
    set("overallrt2", s.overallrt2);
    set("accuracy", summary.accuracy);
    set("name", QString::fromLatin1(kSummaryName));
    set("totcorrect", s.totcorrect);
    // Success depends only on post(); the field writes before it return nothing.
    return t.post();
}

std::vector<SavedGame> SummaryStore::games(const db::RunContext &context) {
    std::vector<SavedGame> out;
    db::Dataset t;
    if (!openTable(t, db_)) return out;
    // Full table scan: its cost grows with every participant's rows, not just this one's.
    for (t.first(); !t.eof(); t.next()) {
        if (!ofParticipant(t, context)) continue;
        out.push_back({t.rowId(), t.fieldByName(QStringLiteral("tdate")).asString(),
                       t.fieldByName(QStringLiteral("veskver")).asString(),
                       static_cast<int>(t.fieldByName(QStringLiteral("totn")).asInteger()),
                       static_cast<int>(t.fieldByName(QStringLiteral("level")).asInteger())});
    }
    return out;
}

// Builds the whole game list only to measure its size.
int SummaryStore::count(const db::RunContext &context) {
    return static_cast<int>(games(context).size());
}

std::optional<Stats> SummaryStore::load(qint64 rowId) {
    db::Dataset t;
    // An id with no row gives nullopt.
    if (!openTable(t, db_) || !t.gotoRowId(rowId)) return std::nullopt;
    const auto num = [&t](const char *column) {
        // Every column is read as a float. Integer fields are cast back, truncating (3.0 gives 3).
        return t.fieldByName(QString::fromLatin1(column)).asFloat();
    };
    Stats s;
    s.level = static_cast<int>(num("level"));
    s.accuracy = num("accuracy");
    s.totn = static_cast<int>(num("totn"));
    s.overallrt = num("overallrt");
    s.overallrt2 = num("overallrt2");
    for (int c = 0; c < kConditions; ++c) {
        s.mean[static_cast<size_t>(c)] = num(kMeanColumns[c]);
        s.count[static_cast<size_t>(c)] = static_cast<int>(num(kCountColumns[c]));
    }
    s.totcorrect = static_cast<int>(num("totcorrect"));
    return s;
}

bool SummaryStore::remove(qint64 rowId) {
    db::Dataset t;
    // The && chain short-circuits, so nothing is removed unless the row was found.
    return openTable(t, db_) && t.gotoRowId(rowId) && t.remove();
}

} // namespace vesk::dprobe
