/*
 * Converts between database rows and plain structs: sentences, saved games and recordings.
 * readSentences walks the "CRT" dataset row by row. saveSummary appends a "crtsummary" row and
 * loadSummary reads the current row back, and both use the same columns: fixed names, the names
 * from statColumns, and the three scenario columns. listSavedGames runs a bound query.
 * loadSavedGame and deleteSavedGame first move a dataset to a rowid, and findRecording looks up a
 * sound in a side database.
 */
#include "tasks/interpretation/crtstore.h"

#include "data/database.h"
#include "data/dataset.h"

#include <algorithm>

#include <cmath>

namespace vesk::crt {

namespace {
const char *const kScenarioColumns[3] = {"sentpre", "senttrain", "sentpost"};
}

std::vector<Sentence> readSentences(db::Dataset &crt) {
    std::vector<Sentence> out;
    // Opens the dataset if needed; if it cannot be opened, the list is empty.
    if (!crt.isOpen() && !crt.open()) return out;
    const auto text = [&](const char *column) { return crt.fieldByName(QLatin1String(column)).asString(); };
    // A false result from first() or next() ends the loop just as eof does.
    for (bool ok = crt.first(); ok && !crt.eof(); ok = crt.next()) {
        Sentence s;
        // Positions count from 1 in read order, so the third row gets 3.
        s.position = static_cast<int>(out.size()) + 1;
        s.id = text("ID");
        s.stype = text("STYPE");
        s.stypen = static_cast<int>(crt.fieldByName(QStringLiteral("STYPEN")).asInteger());
        s.set = text("SET");
        s.ambig = text("AMBIG");
        s.opt1 = text("OPT1");
        s.opt2 = text("OPT2");
        s.opt3 = text("OPT3");
        s.opt4 = text("OPT4");
        s.opt5 = text("OPT5");
        // Reads QUES1 to QUES8 in order, so questions[0] holds QUES1.
        for (int q = 1; q <= 8; ++q)
            s.questions << crt.fieldByName(QStringLiteral("QUES%1").arg(q)).asString();
        s.soa = static_cast<int>(crt.fieldByName(QStringLiteral("SOA")).asInteger());
        out.push_back(std::move(s));
    }
    return out;
}

bool saveSummary(db::Dataset &t, const Game &game, int trialsDone, const db::RunContext &context,
                 const QDateTime &when) {
    if (!t.isOpen() && !t.open()) return false;
    // If the insert cannot start, nothing is written and false is returned.
    if (!t.insert()) return false;
    const auto set = [&](const QString &column, const QVariant &v) { t.fieldByName(column).setValue(v); };
    set(QStringLiteral("sid"), context.sid);
    set(QStringLiteral("sida"), context.sida);
    set(QStringLiteral("session"), context.session);
    t.fieldByName(QStringLiteral("tdate")).setDateTime(when);
    set(QStringLiteral("veskver"), context.veskver);
    set(QStringLiteral("level"), game.level);
    set(QStringLiteral("accuracy"), game.accuracy);
    set(QStringLiteral("ntot"), qint64(game.ntot) + trialsDone); // 64 bits: never wraps
    set(QStringLiteral("points"), game.totpoints);
    set(QStringLiteral("overallrt"), game.overallrt);
    set(QStringLiteral("overallrt2"), game.overallrt2);
    set(QStringLiteral("mythreshold"), game.mythreshold);
    // The copy is not const, as statColumns is given here; loadSummary uses the same columns to
    // write values back. For each column, whichever of mean or count is set is the one stored.
    Stats stats = game.stats;
    for (const StatColumn &c : statColumns(stats))
        set(c.name, c.mean ? QVariant(*c.mean) : QVariant(*c.count));
    for (int i = 0; i < 3; ++i)
        set(QLatin1String(kScenarioColumns[i]), game.scenario.value(i));
    return t.post();
}

Game loadSummary(db::Dataset &t) {
    Game g;
    const auto integer = [&](const char *c) {
        return static_cast<int>(t.fieldByName(QLatin1String(c)).asInteger());
    };
    const auto real = [&](const char *c) { return t.fieldByName(QLatin1String(c)).asFloat(); };
    g.level = integer("level");
    g.mythreshold = integer("mythreshold");
    g.accuracy = real("accuracy");
    g.ntot = integer("ntot");
    g.totpoints = integer("points");
    g.overallrt = real("overallrt");
    g.overallrt2 = real("overallrt2");
    // The standard deviation comes from the mean and the mean of squares, clamped at 0 against
    // rounding: overallrt 500 and overallrt2 260000 give sqrt(10000) = 100. Below level 6,
    // overallsd keeps its default.
    if (g.level > 5) g.overallsd = std::sqrt(std::max(0.0, g.overallrt2 - g.overallrt * g.overallrt));
    for (const StatColumn &c : statColumns(g.stats)) {
        db::Field &f = t.fieldByName(c.name);
        // Each stat column fills either its mean (read as a float) or its count (read as an
        // integer).
        if (c.mean)
            *c.mean = f.asFloat();
        else
            *c.count = static_cast<int>(f.asInteger());
    }
    for (int i = 0; i < 3; ++i) {
        db::Field &f = t.fieldByName(QLatin1String(kScenarioColumns[i]));
        g.scenario[i] = f.isNull() ? QStringLiteral(" ") : f.asString();
    }
    return g;
}

std::vector<SavedGameRow> listSavedGames(db::Database &database, const QString &sid, const QString &sida,
                                         QString *error) {
    std::vector<SavedGameRow> rows;
    db::Statement st(database,
                     QStringLiteral("SELECT rowid, tdate, level, points, veskver, ntot FROM crtsummary "
                                    "WHERE sid = ?1 AND sida = ?2"));
    // If the statement cannot be prepared, the list comes back empty with the statement's error.
    if (!st.ok()) {
        if (error) *error = st.error();
        return rows;
    }
    // sid is bound as an integer through toLongLong, so text that is not a number binds 0; sida is
    // bound as text.
    st.bind(1, sid.toLongLong()).bind(2, sida);
    while (st.next()) {
        SavedGameRow r;
        r.rowId = st.value(0).toLongLong();
        // tdate is stored as text and parsed here, so the sort compares times rather than strings.
        r.tdate = db::parseDateTimeText(st.value(1).toString());
        r.level = st.value(2).toInt();
        r.points = st.value(3).toInt();
        r.veskver = st.value(4).toDouble();
        r.ntot = st.value(5).toInt();
        rows.push_back(r);
    }
    // An error while stepping is reported, but the rows read before it are still sorted and
    // returned.
    if (error && !st.error().isEmpty()) *error = st.error();
    // stable_sort keeps rows with equal times in the order the query returned them.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SavedGameRow &a, const SavedGameRow &b) { return a.tdate < b.tdate; });
    return rows;
}

bool loadSavedGame(db::Dataset &t, qint64 rowId, Game &game) {
    if (!t.isOpen() && !t.open()) return false;
    // If the row is gone, false is returned and game is left as it was.
    if (!t.gotoRowId(rowId)) return false;
    game = loadSummary(t);
    return true;
}

Recording findRecording(db::Database &side, const QString &id) {
    Recording r;
    // An empty ID returns an empty recording without running a query.
    if (id.isEmpty()) return r;
    db::Statement st(side, QStringLiteral("SELECT WAV, fname FROM Veskwav WHERE Filename = ?1 "
                                          "OR lower(Filename) = lower(?2) ORDER BY rowid LIMIT 1"));
    if (!st.ok()) return r;
    st.bind(1, id).bind(2, id + QStringLiteral(".wav"));
    if (st.next()) {
        r.bytes = st.value(0).toByteArray();
        r.name = st.value(1).toString();
    }
    return r;
}

bool deleteSavedGame(db::Dataset &t, qint64 rowId) {
    if (!t.isOpen() && !t.open()) return false;
    // remove is attempted only when the row was found.
    return t.gotoRowId(rowId) && t.remove();
}

} // namespace vesk::crt
