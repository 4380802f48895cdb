/*
 * Converts saved games between the in-memory records and their two stored forms: the named columns
 * of the saved-games table and the ordered lines of an exported game file. The nine mean tables
 * are reached through the member-pointer list kFamilies, so writing and reading columns walk the
 * same tables in the same order. gameFileLines and parseGameFile must stay in step line for line,
 * because the file has no names, only positions. parseGameFile checks every number's range and
 * replaces the caller's record only when the whole file is sound.
 */
#include "tasks/attention/gamerecord.h"

#include <algorithm>
#include <cmath>

namespace vesk::attention {

// Keeps five significant digits, but never more than two decimals. Example: 1234.567 has four
// digits left of the point, so decimals = min(2, 5 - 4) = 1; it rounds to 1234.6 and prints as
// "1234.60". 12345.6 rounds to a whole 12346 and prints as "12346.00". Values below 1 keep two
// decimals.
QString twoDecimals(double value) {
    if (!std::isfinite(value)) return QStringLiteral("0.00");
    const double a = std::fabs(value);
    // At 100000 and above the digit count would leave no decimals, so the value switches to
    // exponent form with four decimals.
    if (a >= 1e5) return QString::number(value, 'E', 4);
    const int left = a < 1 ? 0 : static_cast<int>(std::floor(std::log10(a))) + 1;
    const int decimals = std::min(2, 5 - left);
    const double scale = std::pow(10.0, decimals);
    return QString::number(std::round(value * scale) / scale, 'f', 2);
}

double roundHalfEven(double value) {
    // nearbyint follows the floating-point rounding mode in force. In the default mode 2.5 gives 2
    // and 3.5 gives 4.
    return std::nearbyint(value);
} // default rounding mode: to nearest even

namespace {
// The one date format for both table columns and file lines; a text that does not match it reads
// back as an invalid QDateTime.
const QString kDateFormat = QStringLiteral("dd/MM/yyyy hh:mm:ss");

// The nine mean tables of a record, in the order rows and files list them.
struct Family {
    const char *prefix; // column prefix
    // Two member pointers chain: (g.*tables).*valence picks, for example, g.congruent.threat.
    ValenceTables SavedGame::*tables;
    CodeTable ValenceTables::*valence;
};
// This order fixes the column order and the column names, prefix plus code 1 to 12. For example,
// meanrttCF7 is the congruent threat mean for code 7; the nine families give 108 columns.
const Family kFamilies[] = {
    {"meanrt", &SavedGame::words, &ValenceTables::neutral},
    {"meanrtt", &SavedGame::words, &ValenceTables::threat},
    {"meanrtp", &SavedGame::words, &ValenceTables::positive},
    {"meanrtCF", &SavedGame::congruent, &ValenceTables::neutral},
    {"meanrttCF", &SavedGame::congruent, &ValenceTables::threat},
    {"meanrtpCF", &SavedGame::congruent, &ValenceTables::positive},
    {"meanrtIF", &SavedGame::incongruent, &ValenceTables::neutral},
    {"meanrttIF", &SavedGame::incongruent, &ValenceTables::threat},
    {"meanrtpIF", &SavedGame::incongruent, &ValenceTables::positive},
};

// Booleans are stored as "1" and "0"; the readers treat only 1 as true.
QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
QString number(double v) {
    // Seventeen significant digits let a double go through text and come back exactly.
    return QString::number(v, 'g', 17);
}
} // namespace

// Fixed fields come first, then the 108 means, then one column per word, named by its placeholder.
// The caller matches these names against the table's columns.
std::vector<std::pair<QString, QString>> summaryColumns(const SavedGame &g) {
    std::vector<std::pair<QString, QString>> c;
    const auto add = [&c](const char *name, const QString &value) {
        c.emplace_back(QString::fromLatin1(name), value);
    };
    add("sid", g.sid);
    add("sida", g.sida);
    add("session", g.session);
    add("tdate", g.tdate.toString(kDateFormat));
    add("veskver", g.version);
    add("level", QString::number(g.level));
    add("accuracy", number(g.accuracy));
    add("points", QString::number(g.points));
    add("mythreshold", QString::number(g.mythreshold));
    add("ntot", QString::number(g.ntot));
    add("goodntot", QString::number(g.goodntot));
    add("name", g.name);
    add("ntotflanker_CF", QString::number(g.ntotflanker_CF));
    add("overallrt_CF", number(g.overallrt_CF));
    add("overallrt2_CF", number(g.overallrt2_CF));
    add("ntotflanker_IF", QString::number(g.ntotflanker_IF));
    add("overallrt_IF", number(g.overallrt_IF));
    add("overallrt2_IF", number(g.overallrt2_IF));
    add("overallrt", number(g.overallrt));
    add("overallrt2", number(g.overallrt2));
    add("awaythreat", flag(g.awaythreat));
    add("towardpos", flag(g.towardpos));
    add("randtrain", flag(g.randtrain));
    for (const Family &f : kFamilies)
        for (size_t k = 1; k <= 12; ++k)
            c.emplace_back(QString::fromLatin1(f.prefix) + QString::number(k),
                           QString::number(roundHalfEven(((g.*f.tables).*f.valence).mean[k]), 'f', 0));
    for (int p = 1; p <= WordSet::kWords; ++p)
        c.emplace_back(WordSet::placeholder(p), g.wordSet.word(p));
    return c;
}

SavedGame savedGameFromColumns(const std::function<QString(const QString &column)> &column) {
    SavedGame g;
    const auto text = [&](const char *name) { return column(QString::fromLatin1(name)); };
    const auto integer = [&](const char *name) {
        // Whole numbers are parsed as doubles and then rounded half away from zero, so "2.5" gives
        // 3, unlike the half-to-even rounding used when writing.
        return static_cast<int>(std::lround(text(name).toDouble()));
    };
    const auto decimal = [&](const char *name) { return text(name).toDouble(); };
    g.sid = text("sid");
    g.sida = text("sida");
    g.session = text("session");
    g.tdate = QDateTime::fromString(text("tdate"), kDateFormat);
    g.version = text("veskver");
    g.name = text("name");
    g.level = integer("level");
    g.accuracy = decimal("accuracy");
    g.points = integer("points");
    g.mythreshold = integer("mythreshold");
    g.ntot = integer("ntot");
    g.goodntot = integer("goodntot");
    g.ntotflanker_CF = integer("ntotflanker_CF");
    g.overallrt_CF = decimal("overallrt_CF");
    g.overallrt2_CF = decimal("overallrt2_CF");
    g.ntotflanker_IF = integer("ntotflanker_IF");
    g.overallrt_IF = decimal("overallrt_IF");
    g.overallrt2_IF = decimal("overallrt2_IF");
    g.overallrt = decimal("overallrt");
    g.overallrt2 = decimal("overallrt2");
    // A flag is true only when its value rounds to exactly 1.
    g.awaythreat = integer("awaythreat") == 1;
    g.towardpos = integer("towardpos") == 1;
    g.randtrain = integer("randtrain") == 1;
    // Means come back as the stored doubles, with no further rounding.
    for (const Family &f : kFamilies)
        for (size_t k = 1; k <= 12; ++k)
            ((g.*f.tables).*f.valence).mean[k] =
                column(QString::fromLatin1(f.prefix) + QString::number(k)).toDouble();
    for (int p = 1; p <= WordSet::kWords; ++p)
        g.wordSet.setWord(p, column(WordSet::placeholder(p)));
    return g;
}

namespace {
// Twelve lines per table, codes 1 to 12, each formatted by twoDecimals.
void meanLines(QStringList &out, const CodeTable &t) {
    for (size_t k = 1; k <= 12; ++k)
        out << twoDecimals(t.mean[k]);
}
} // namespace

// Writes 136 lines plus one per word. parseGameFile reads them back in exactly this order, so a
// change here needs the same change there.
QStringList gameFileLines(const GameFile &g) {
    QStringList out;
    out << g.sid << g.sida << QString::number(g.level) << twoDecimals(g.accuracy) << QString::number(g.trials)
        << QString::number(g.points) << QString::number(g.mythreshold) << flag(g.awaythreat)
        << flag(g.towardpos) << flag(g.randtrain);
    meanLines(out, g.words.neutral);
    meanLines(out, g.words.threat);
    meanLines(out, g.words.positive);
    for (int p = 1; p <= WordSet::kWords; ++p)
        out << g.wordSet.word(p);
    out << g.version << g.session << g.date.toString(kDateFormat);
    out << QString::number(g.rlevelchange) << QString::number(g.clevelchange)
        << QString::number(g.alevelchange) << QString::number(g.mlevelchange)
        << QString::number(g.respwindow);
    out << twoDecimals(g.overallrt) << twoDecimals(g.overallrt2);
    for (const ValenceTables *t : {&g.congruent, &g.incongruent}) {
        meanLines(out, t->neutral);
        meanLines(out, t->threat);
        meanLines(out, t->positive);
    }
    out << QString::number(g.ntotflanker_CF) << twoDecimals(g.overallrt_CF) << twoDecimals(g.overallrt2_CF);
    out << QString::number(g.ntotflanker_IF) << twoDecimals(g.overallrt_IF) << twoDecimals(g.overallrt2_IF);
    // biasType is written as the text it holds; summaryMeasures parses it when it needs it.
    out << g.biasType << QString::number(g.goodntot);
    return out;
}

QString gameFileText(const GameFile &game) {
    // The joined lines end without a trailing line break.
    return gameFileLines(game).join(QStringLiteral("\r\n"));
}

bool parseGameFile(const QString &text, GameFile &game, QString *error) {
    QString t = text;
    // Removing every CR lets files with CR LF and with bare LF line ends split the same way.
    t.remove(QLatin1Char('\r'));
    const QStringList l = t.split(QLatin1Char('\n'));
    // Files short of 151 lines are refused before any field is read; lines past the record are
    // ignored.
    if (l.size() < 151) {
        if (error) *error = QStringLiteral("The game file is incomplete.");
        return false;
    }
    GameFile g; // the caller's game is only replaced by a whole, sound file
    int i = 0;
    QString refused;
    // QStringList::value returns an empty string past the end instead of failing.
    const auto next = [&]() { return l.value(i++); };
    // Every number must be finite and within what its field can hold, so no sum,
    // count or conversion that follows can overflow.
    const auto checked = [&](double min, double max) {
        const QString s = next();
        bool ok = false;
        const double v = s.trimmed().toDouble(&ok);
        if (refused.isEmpty() && (!ok || !std::isfinite(v) || v < min || v > max))
            refused =
                QStringLiteral("The game file cannot be used: line %1 holds \"%2\", which is not a number "
                               "from %3 to %4.")
                    .arg(QString::number(i), s, QString::number(min, 'g', 12), QString::number(max, 'g', 12));
        return refused.isEmpty() ? v : 0.0;
    };
    const auto integer = [&]() {
        // Whole numbers may have fractions in the file; lround makes "12.5" into 13.
        return static_cast<int>(std::lround(checked(-kGameFileIntLimit, kGameFileIntLimit)));
    };
    // Counts are refused when negative.
    const auto count = [&]() { return static_cast<int>(std::lround(checked(0, kGameFileIntLimit))); };
    const auto decimal = [&]() { return checked(-kGameFileDecimalLimit, kGameFileDecimalLimit); };
    const auto means = [&](CodeTable &table) {
        for (size_t k = 1; k <= 12; ++k)
            table.mean[k] = decimal();
    };
    g.sid = next();
    g.sida = next();
    g.level = integer();
    g.accuracy = decimal();
    g.trials = count();
    g.points = integer();
    g.mythreshold = integer();
    // A flag is true only for the exact text "1"; flags are never refused.
    g.awaythreat = next() == QLatin1String("1");
    g.towardpos = next() == QLatin1String("1");
    g.randtrain = next() == QLatin1String("1");
    means(g.words.neutral);
    means(g.words.threat);
    means(g.words.positive);
    for (int p = 1; p <= WordSet::kWords; ++p)
        g.wordSet.setWord(p, next());
    g.version = next();
    g.session = next();
    // An unreadable date gives an invalid QDateTime and does not refuse the file.
    g.date = QDateTime::fromString(next(), kDateFormat);
    g.rlevelchange = integer();
    g.clevelchange = integer();
    g.alevelchange = integer();
    g.mlevelchange = integer();
    g.respwindow = integer();
    g.overallrt = decimal();
    g.overallrt2 = decimal();
    for (ValenceTables *family : {&g.congruent, &g.incongruent}) {
        means(family->neutral);
        means(family->threat);
        means(family->positive);
    }
    g.ntotflanker_CF = count();
    g.overallrt_CF = decimal();
    g.overallrt2_CF = decimal();
    g.ntotflanker_IF = count();
    g.overallrt_IF = decimal();
    g.overallrt2_IF = decimal();
    g.biasType = next();
    g.goodntot = count();
    // All fields have been read by now, so the error names the first bad line even when later
    // lines are bad too.
    if (!refused.isEmpty()) {
        if (error) *error = refused;
        return false;
    }
    game = std::move(g);
    return true;
}

} // namespace vesk::attention
