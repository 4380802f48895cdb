/*
 * Stores, lists and deletes saved games in the summary table, writes and reads enciphered game
 * files, exchanges them with a server folder, and turns a set of game files into bias measures, a
 * grid and chart series. Files go from gameFileText through cdat::encryptText on writing, and from
 * cdat::decryptHex through parseGameFile on reading. summarizeGames decodes each file again with
 * readGameFile, checks whose game it is, computes summaryMeasures and gathers rows and series in
 * list order. That order decides which game is the reference and what each increment is measured
 * against.
 */
#include "tasks/attention/gamestore.h"

#include "app/kelpounit.h"
#include "app/settings.h"
#include "curriculum/cdatcipher.h"
#include "curriculum/cdatexport.h"
#include "data/database.h"
#include "data/dataset.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

namespace vesk::attention {

namespace {
// A null error pointer means the caller wants no message.
void setError(QString *error, const QString &text) {
    if (error) *error = text;
}

// Participant numbers and letters become part of file names and of the server's
// file pattern: plain name characters only, no wildcard.
bool isSafeCodePart(const QString &text) {
    // Any one of these characters refuses the whole text; everything else is left to
    // cdat::isSafeNamePart.
    if (!cdat::isSafeNamePart(text)) return false;
    for (const QChar ch : text)
        if (ch == QLatin1Char('*') || ch == QLatin1Char('?') || ch == QLatin1Char('[') ||
            ch == QLatin1Char(']') || ch == QLatin1Char(':') || ch == QLatin1Char('@'))
            return false;
    return true;
}

bool hasGameExtension(const QString &name) {
    // The comparison ignores case, so ".CGM" also counts.
    return name.endsWith(QLatin1String(".cgm"), Qt::CaseInsensitive);
}
} // namespace

// ---- Saved games ----

bool saveGame(db::Dataset &summary, const SavedGame &game, QString *error) {
    const db::QuietScope quiet(summary); // the form reports a failure once
    // An open dataset is used as it is; a closed one is opened first.
    if (!summary.isOpen() && !summary.open()) {
        setError(error, summary.lastError());
        return false;
    }
    if (!summary.insert()) {
        setError(error, summary.lastError());
        return false;
    }
    for (const auto &[column, value] : summaryColumns(game)) {
        db::Field *f = summary.findField(column);
        if (!f) continue; // a study table without the column keeps the rest
        f->setString(value);
    }
    // A failed post is cancelled so the half-filled inserted row does not stay pending in the
    // dataset.
    if (!summary.post()) {
        setError(error, summary.lastError());
        summary.cancel();
        return false;
    }
    return true;
}

std::vector<SavedGameRow> listSavedGames(db::Database &database, const QString &sid, const QString &sida,
                                         QString *error) {
    std::vector<SavedGameRow> rows;
    // The columns are read from the table, so the query lists exactly the columns this study's
    // table has.
    const std::vector<db::Column> columns = database.columns(QStringLiteral("summary"));
    if (columns.empty()) {
        setError(error, QStringLiteral("The saved-games table cannot be read."));
        return rows;
    }
    QStringList names;
    for (const db::Column &c : columns)
        names << db::quoteName(c.name);
    // rowid comes first, so table column i is value i + 1 in each result row.
    db::Statement st(database, QStringLiteral("SELECT rowid, %1 FROM summary WHERE sida = ?1 AND sid = ?2")
                                   .arg(names.join(QLatin1Char(','))));
    if (!st.ok()) {
        setError(error, st.error());
        return rows;
    }
    st.bind(1, sida).bind(2, sid);
    while (st.next()) {
        SavedGameRow row;
        row.rowId = st.value(0).toLongLong();
        // The lookup ignores case and takes the first matching column. Doubles go back as 17
        // significant digits so they convert exactly; a column the table lacks gives empty text,
        // which reads as 0.
        row.game = savedGameFromColumns([&](const QString &name) {
            for (size_t i = 0; i < columns.size(); ++i)
                if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0) {
                    const QVariant v = st.value(static_cast<int>(i) + 1);
                    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 17);
                    return v.toString();
                }
            return QString();
        });
        rows.push_back(std::move(row));
    }
    // A read error after some rows still returns those rows, sorted, along with the message.
    if (!st.error().isEmpty()) setError(error, st.error());
    // Most trials first; among equals the newest (an unreadable date sorts last).
    std::stable_sort(rows.begin(), rows.end(), [](const SavedGameRow &a, const SavedGameRow &b) {
        if (a.game.ntot != b.game.ntot) return a.game.ntot > b.game.ntot;
        const QDateTime &x = a.game.tdate, &y = b.game.tdate;
        if (x.isValid() != y.isValid()) return x.isValid();
        if (x != y) return x > y;
        // When everything else is equal, the larger rowId comes first.
        return a.rowId > b.rowId;
    });
    return rows;
}

bool deleteSavedGame(db::Dataset &summary, qint64 rowId, QString *error) {
    if (!summary.isOpen() && !summary.open()) {
        setError(error, summary.lastError());
        return false;
    }
    // A rowId of zero or below is refused without a search.
    if (rowId <= 0 || !summary.gotoRowId(rowId)) {
        setError(error, QStringLiteral("The selected game is no longer in the table."));
        return false;
    }
    if (!summary.remove()) {
        setError(error, summary.lastError());
        return false;
    }
    return true;
}

// ---- The game file ----

QString gamePassphrase() {
    // The setting overrides the default export passphrase from cdat.
    return settingText(QStringLiteral("attention/gamepassphrase"), cdat::exportPassphrase());
}

QByteArray encodeGameFile(const GameFile &game, const QString &passphrase) {
    return cdat::encryptText(gameFileText(game), passphrase);
}

DecodedGame decodeGameFile(const QByteArray &hexText, const QString &passphrase) {
    DecodedGame d;
    // A game record is a few kilobytes; a hostile file must not make us inflate more.
    const cdat::Opened o = cdat::decryptHex(hexText, passphrase, 1 << 20);
    if (!o.ok()) {
        d.error = o.error;
        return d;
    }
    QString error;
    // The plaintext is read as UTF-8. On a parse failure d.game stays a default GameFile, because
    // parseGameFile leaves it untouched.
    if (!parseGameFile(QString::fromUtf8(o.data), d.game, &error)) d.error = error;
    return d;
}

DecodedGame readGameFile(const QString &path, const QString &passphrase) {
    QFile f(path);
    // Game files are one short line; anything large is not one.
    if (!f.open(QIODevice::ReadOnly) || f.size() > (8 << 20)) {
        DecodedGame d;
        d.error = QStringLiteral("The game file %1 cannot be read.").arg(QFileInfo(path).fileName());
        return d;
    }
    return decodeGameFile(f.readAll(), passphrase);
}

bool writeGameFile(const QString &path, const GameFile &game, QString *error) {
    // QSaveFile writes to a temporary file and replaces the target only on commit. commit also
    // fails after any earlier write error, so a failed write leaves the old file whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("The game file %1 cannot be written: %2").arg(path, f.errorString()));
        return false;
    }
    f.write(encodeGameFile(game));
    if (!f.commit()) {
        setError(error, QStringLiteral("The game file %1 cannot be written: %2").arg(path, f.errorString()));
        return false;
    }
    return true;
}

QString automaticGameFileName(const QString &folder, const GameFile &game, const QDateTime &when) {
    // An unusable code gives an empty path instead of a name.
    if (!isSafeCodePart(game.sid) || !isSafeCodePart(game.sida)) return {};
    const QString name = game.sid + game.sida + QLatin1Char('_') +
                         when.toString(QStringLiteral("dd-MM-yy_hh_mm_ss")) + QStringLiteral("_lev_") +
                         QString::number(game.level) + QStringLiteral("_ntot_") +
                         QString::number(game.trials + 1) + QStringLiteral("_f.cgm");
    return QDir(folder).filePath(name);
}

QString withGameExtension(const QString &path) {
    // The extension check ignores case, so "game.CGM" is kept as it is.
    return hasGameExtension(path) ? path : path + QStringLiteral(".cgm");
}

bool belongsTo(const GameFile &game, const QString &sid, const QString &sida) {
    // Both parts must match exactly, case included.
    return game.sid == sid && game.sida == sida;
}

// ---- Exchange ----

QString serverGameFolder() {
    // Without a setting the server folder is "cgm".
    return settingText(QStringLiteral("attention/serverfolder"), QStringLiteral("cgm"));
}

upload::Result uploadGame(const upload::Target &target, const QString &localPath) {
    // Counts as uploaded only when the server's copy matches the local file.
    return upload::uploadConfirmed(target, localPath,
                                   serverGameFolder() + QLatin1Char('/') + QFileInfo(localPath).fileName());
}

DownloadReport downloadGames(const upload::Target &target, const QString &sid, const QString &sida,
                             const QString &folder) {
    DownloadReport r;
    r.folder = QDir(folder).absolutePath();
    // sid and sida go into a server wildcard and into local names, so they are checked before
    // anything is sent.
    if (!isSafeCodePart(sid) || !isSafeCodePart(sida)) {
        r.result.outcome = upload::Outcome::InvalidTarget;
        r.result.message = QStringLiteral("The participant code cannot be used to name game files.");
        return r;
    }
    if (!QDir().mkpath(r.folder)) {
        r.result.outcome = upload::Outcome::Failed;
        r.result.message = QStringLiteral("The folder %1 cannot be made.").arg(r.folder);
        return r;
    }
    // The server chooses what a wildcard copy brings; it lands in a private folder
    // first, and only regular files named for this participant are taken from it.
    QTemporaryDir staging(QDir(r.folder).filePath(QStringLiteral(".download-XXXXXX")));
    if (!staging.isValid()) {
        r.result.outcome = upload::Outcome::Failed;
        r.result.message = QStringLiteral("The folder %1 cannot be written.").arg(r.folder);
        return r;
    }
    const QString prefix = sid + sida;
    // The transfer result is kept even when it failed; files that did arrive in staging are still
    // moved.
    r.result = upload::downloadFile(
        target, serverGameFolder() + QLatin1Char('/') + prefix + QStringLiteral("*.cgm"), staging.path());
    const QFileInfoList got =
        QDir(staging.path()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &fi : got) {
        const QString name = fi.fileName();
        if (!name.startsWith(prefix) || !hasGameExtension(name) || !isSafeCodePart(name)) continue;
        const QString to = QDir(r.folder).filePath(name);
        // A file with the same name in the folder is replaced; only files that move successfully
        // are listed in r.files.
        QFile::remove(to);
        if (QFile::rename(fi.absoluteFilePath(), to)) r.files << name;
    }
    return r;
}

// ---- Summaries ----

QStringList findGameFiles(const QString &folder) {
    QStringList out;
    QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name | QDir::DirsLast);
    for (const QFileInfo &fi : entries) {
        if (fi.isSymLink()) continue; // a link could lead out of the tree or round in a loop
        if (fi.isDir())
            out << findGameFiles(fi.absoluteFilePath());
        else if (fi.isFile() && hasGameExtension(fi.fileName()))
            out << fi.absoluteFilePath();
    }
    return out;
}

namespace {
// Plain average of codes from..to inclusive; meanOf(P, 1, 3) is (P[1] + P[2] + P[3]) / 3.
double meanOf(const CodeTable &t, int from, int to) {
    double s = 0;
    for (int k = from; k <= to; ++k)
        s += t.mean[static_cast<size_t>(k)];
    return s / (to - from + 1);
}
// Mean over k = 1..3 of f(k).
template <typename F> double overK(F f) {
    return (f(1) + f(2) + f(3)) / 3.0;
}
} // namespace

SummaryMeasures summaryMeasures(const GameFile &g) {
    SummaryMeasures m;
    const CodeTable &N = g.words.neutral, &T = g.words.threat, &P = g.words.positive;
    const auto at = [](const CodeTable &t, int k) { return t.mean[static_cast<size_t>(k)]; };
    bool ok = false;
    // Surrounding spaces are ignored; text that is not a number counts as type 0.
    const int type = g.biasType.trimmed().toInt(&ok);
    switch (ok ? type : 0) {
    case 1: // "Mean", with the negative bias of opposite sign
        m.posbias = g.overallrt - meanOf(P, 1, 3);
        m.negbias = -(g.overallrt - meanOf(T, 4, 6));
        m.nubias = overK([&](int k) { return at(N, k + 3) - at(N, k); });
        m.totbias = g.overallrt - overK([&](int k) { return at(P, k) - at(T, k + 3); });
        m.emcont = m.posbias - m.negbias;
        break;
    case 2: // "Flank", once more than 90 flanker trials exist
        // With 90 or fewer flanker trials in total the measures stay as constructed.
        if (g.ntotflanker_CF + g.ntotflanker_IF > 90) {
            const ValenceTables &C = g.congruent, &I = g.incongruent;
            m.posbias = meanOf(I.positive, 1, 3) - meanOf(C.positive, 1, 3);
            m.negbias = meanOf(I.threat, 4, 6) - meanOf(C.threat, 4, 6);
            m.nubias = meanOf(I.neutral, 1, 3) - meanOf(C.neutral, 1, 3);
            m.totbias = meanOf(I.threat, 4, 6) - meanOf(C.positive, 1, 3);
            m.emcont = m.posbias - m.negbias;
        }
        break;
    case 7: // no measure of this type is kept in the record
        break;
    default: // 0, 3 to 6 and unreadable types: the word-level formulas
        // For example, with neutral means 500, 510, 520 and positive means 480, 500, 500 for codes
        // 1 to 3, the differences 20, 10, 20 give a posbias of about 16.67.
        m.posbias = overK([&](int k) { return at(N, k) - at(P, k); });
        m.negbias = overK([&](int k) { return at(T, k + 3) - at(N, k + 3); });
        m.nubias = overK([&](int k) { return at(N, k + 3) - at(N, k); });
        m.totbias = overK([&](int k) { return at(P, k) - at(T, k + 3); });
        m.emcont = m.posbias - m.negbias;
        break;
    }
    return m;
}

namespace {
QString two(double v) {
    // Unlike twoDecimals this always gives two fixed decimals, even for large values.
    return QString::number(v, 'f', 2);
}

void addMeans(QStringList &row, const ValenceTables &t) {
    for (const CodeTable *c : {&t.neutral, &t.threat, &t.positive})
        for (size_t k = 1; k <= 12; ++k)
            row << two(c->mean[k]);
}

// Gives 13 leading fields, 108 means and 9 trailing fields, 130 in all, matching levelGridCaptions
// column for column. Version and bias type that are not numbers show as 0.00.
QStringList matrixRow(int number, const GameFile &g, const SummaryMeasures &m) {
    QStringList row;
    row << QString::number(number) << g.sid << sidaconvertostr(sidaconvertonum(g.sida)) << two(g.level)
        << g.date.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) << two(m.posbias) << two(m.negbias)
        << two(m.nubias) << two(m.totbias) << two(g.accuracy) << two(g.trials) << two(g.points)
        << two(g.mythreshold);
    addMeans(row, g.words);
    addMeans(row, g.congruent);
    addMeans(row, g.incongruent);
    row << two(g.version.toDouble()) << two(g.ntotflanker_CF) << two(g.overallrt_CF) << two(g.overallrt2_CF)
        << two(g.ntotflanker_IF) << two(g.overallrt_IF) << two(g.overallrt2_IF) << two(g.biasType.toDouble())
        << two(g.goodntot);
    return row;
}

std::array<double, 5> values(const SummaryMeasures &m) {
    // This order matches summaryChartTitles and the order of r.series.
    return {m.posbias, m.negbias, m.nubias, m.emcont, m.totbias};
}
} // namespace

// Files that cannot be decoded, or that belong to another code unless anyParticipant is set, are
// listed in refused and skipped without touching the results.
SummaryResult summarizeGames(const QStringList &files, const SummaryOptions &o) {
    SummaryResult r;
    std::array<double, 5> previous{}, reference{};
    for (const QString &path : files) {
        // Each file is decoded into a record of its own; nothing of the current game is touched.
        const DecodedGame d = readGameFile(path, o.passphrase);
        if (!d.ok()) {
            r.refused << QFileInfo(path).fileName() + QStringLiteral(": ") + d.error;
            continue;
        }
        if (!o.anyParticipant && !belongsTo(d.game, o.sid, o.sida)) {
            r.refused << QFileInfo(path).fileName() +
                             QStringLiteral(": This game does not belong to your code");
            continue;
        }
        SummaryMeasures m = summaryMeasures(d.game);
        std::array<double, 5> v = values(m);
        // The first accepted game is the reference, so with normalize on its own values all become
        // 0.
        if (r.games.empty()) reference = v;
        if (o.normalize)
            for (size_t i = 0; i < 5; ++i)
                v[i] -= reference[i];
        m = {v[0], v[1], v[2], v[3], v[4]};

        std::array<double, 5> plotted = v;
        // Increments are measured against the previous accepted game, normalised when normalize is
        // on. The first game plots its own values. For example, posbias 20 then 35 plots 20, 15,
        // or 0, 15 when normalised.
        if (o.incremental && !r.games.empty())
            for (size_t i = 0; i < 5; ++i)
                plotted[i] = v[i] - previous[i];
        // previous moves on even when the point is not plotted, so the next increment skips over
        // the hidden game.
        previous = v;

        const GameFile &g = d.game;
        bool plot = true;
        double x = 0;
        switch (o.axis) {
        case SummaryAxis::Level:
            x = g.level;
            // Only levels above 10 × firstLevelIndex are plotted; for example, an index of 2 plots
            // levels above 20. Hidden games still get a grid row.
            plot = g.level > 10 * o.firstLevelIndex;
            break;
        case SummaryAxis::Points:
            x = g.points;
            break;
        case SummaryAxis::Date:
            // Games with an unreadable date keep their grid row but get no point on a date axis.
            plot = g.date.isValid();
            x = static_cast<double>(g.date.toMSecsSinceEpoch());
            break;
        }
        if (plot)
            for (size_t i = 0; i < 5; ++i)
                r.series[i].emplace_back(x, plotted[i]);

        r.files << path;
        r.matrix.push_back(matrixRow(static_cast<int>(r.games.size()) + 1, g, m));
        // After the loop, r.version holds the last accepted game's version.
        r.version = g.version;
        r.games.push_back(g);
        r.measures.push_back(m);
    }
    return r;
}

// Family is the outer loop, then valence, then code, the same order as addMeans in matrixRow. For
// example, code 8 under _NG and _CF gives "UNF_NG_VAL_C_CF": 8 > 6 gives UNF, (8 - 1) % 6 + 1 = 2
// gives VAL, and 8 % 3 = 2 gives _C.
QStringList levelGridCaptions() {
    QStringList c{"NUM",    "SID",    "SIDA", "Level", "Date",   "Posbias",  "Negbias",
                  "Nubias", "Totias", "Accu", "Tot",   "Points", "Threshold"};
    // The stored means: family (words, congruent, incongruent flankers), valence
    // (neutral, negative, positive), trial code 1..12 (cue informative or not,
    // probe valid or not, points rule).
    for (const char *family : {"", "_CF", "_IF"})
        for (const char *valence : {"_NU", "_NG", "_PO"})
            for (int code = 1; code <= 12; ++code) {
                const QString cue = code <= 6 ? QStringLiteral("INF") : QStringLiteral("UNF");
                const int k = (code - 1) % 6 + 1;
                const QString validity = k <= 3 ? QStringLiteral("_VAL") : QStringLiteral("_INVAL");
                const QString rule = code % 3 == 1   ? QStringLiteral("_R")
                                     : code % 3 == 2 ? QStringLiteral("_C")
                                                     : QStringLiteral("_NC");
                c << cue + QLatin1String(valence) + validity + rule + QLatin1String(family);
            }
    c << "Version"
      << "CF_TOT_FLK"
      << "CF_RT_FLK"
      << "CF_RT_FLK2"
      << "IF_TOT_FLK"
      << "IF_RT_FLK"
      << "IF_RT_FLK2"
      << "BIAS_TYP"
      << "TOT_GD_TRL";
    return c;
}

// Column 13 and later, the means and trailing fields, get 200; SID gets 90, Date gets 100, and the
// other leading columns get 50.
int levelGridColumnWidth(int column) {
    if (column >= 13) return 200;
    if (column == 1) return 90;
    if (column == 4) return 100;
    return 50;
}

QStringList summaryChartTitles() {
    return {QStringLiteral("Valid neutral - Valid positive (higher is better)"),
            QStringLiteral("Invalid negative - Invalid neutral (Lower is better)"),
            QStringLiteral("Invalid neutral - Valid neutral (Lower is better)"),
            QStringLiteral("posbias - negbias (Higher is better)"),
            QStringLiteral("Valid positive - Invalid negative (Lower is better)")};
}

} // namespace vesk::attention
