#pragma once
// Where the attention-training game's results go and come back from: the rows of
// the saved-games table, the enciphered game file (.cgm), its exchange with the
// study server, and the summary of many game files into a level matrix and the
// five bias series. Knows no widget; the form asks and shows.
#include "curriculum/exportupload.h"
#include "tasks/attention/attentionscoring.h"
#include "tasks/attention/gamerecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace vesk::db {
class Database;
class Dataset;
} // namespace vesk::db

namespace vesk::attention {

// ---- Saved games (table "summary") ----

// Inserts one row with the game's values. Returns false (with *error) when the
// row could not be stored; the table is left as it was.
bool saveGame(db::Dataset &summary, const SavedGame &game, QString *error = nullptr);

struct SavedGameRow {
    qint64 rowId = 0; // identifies the row for loading and deleting
    SavedGame game;
};
// The participant's saved games, most trials first and among equals the newest
// first (dates compared as times, not as text). Values are bound, never pasted.
std::vector<SavedGameRow> listSavedGames(db::Database &database, const QString &sid, const QString &sida,
                                         QString *error = nullptr);
// Deletes exactly the row the grid shows as selected.
bool deleteSavedGame(db::Dataset &summary, qint64 rowId, QString *error = nullptr);

// ---- The game file ----

// Pass phrase of game files: setting "attention/gamepassphrase", by default the
// data export's pass phrase.
QString gamePassphrase();

struct DecodedGame {
    GameFile game;
    QString error; // empty when the file was read
    bool ok() const { return error.isEmpty(); }
};
// The record enciphered as one line of hexadecimal text.
QByteArray encodeGameFile(const GameFile &game, const QString &passphrase = gamePassphrase());
// Refuses damaged, tampered or foreign text (another pass phrase, a short record).
DecodedGame decodeGameFile(const QByteArray &hexText, const QString &passphrase = gamePassphrase());
DecodedGame readGameFile(const QString &path, const QString &passphrase = gamePassphrase());
// Writes the file whole or not at all. Returns false with *error.
bool writeGameFile(const QString &path, const GameFile &game, QString *error = nullptr);

// The automatic file name: folder / number letters "_" "dd-MM-yy_hh_mm_ss" "_lev_"
// level "_ntot_" trials "_f.cgm" (trials = all the game's trials, one more than
// the record's count). Empty when the number or letters cannot be part of a name.
QString automaticGameFileName(const QString &folder, const GameFile &game, const QDateTime &when);
// The name a save dialog returned, with ".cgm" added unless it already ends so.
QString withGameExtension(const QString &path);

// Whether the record is the signed-in participant's.
bool belongsTo(const GameFile &game, const QString &sid, const QString &sida);

// ---- Exchange with the study server ----

// Remote folder of game files, relative to the account's home: setting
// "attention/serverfolder" (default "cgm").
QString serverGameFolder();
// Copies a game file into the server's game folder.
upload::Result uploadGame(const upload::Target &target, const QString &localPath);

struct DownloadReport {
    upload::Result result;
    QString folder;    // where the participant's files were put
    QStringList files; // the participant's files taken, by name
};
// Fetches the participant's game files (number + letters + "*.cgm") into a private
// staging folder, then moves only files named for this participant into `folder`
// (created when missing). A failed transfer is reported as failed.
DownloadReport downloadGames(const upload::Target &target, const QString &sid, const QString &sida,
                             const QString &folder);

// ---- "Get summaries" ----

// Every file ending in ".cgm" in any case in the folder and its sub-folders, depth
// first, names in order; symbolic links are not followed.
QStringList findGameFiles(const QString &folder);

enum class SummaryAxis { Level = 0, Points = 1, Date = 2 };

struct SummaryOptions {
    QString sid, sida;           // the signed-in participant
    bool anyParticipant = false; // developer mode or an admitted researcher
    SummaryAxis axis = SummaryAxis::Level;
    bool incremental = false; // plot differences to the previous game
    bool normalize = false;   // subtract the first game's measures
    int firstLevelIndex = 0;  // "First Level": points only above 10 x index (level axis)
    QString passphrase = gamePassphrase();
};

// The five plotted measures, in chart order.
struct SummaryMeasures {
    double posbias = 0, negbias = 0, nubias = 0, emcont = 0, totbias = 0;
};
// The measures a summary computes from one game's stored means by its bias type.
SummaryMeasures summaryMeasures(const GameFile &game);

struct SummaryResult {
    QStringList files;           // the files summarised, in order
    QStringList refused;         // "file: reason" for each file left out
    std::vector<GameFile> games; // one decoded record per summarised file
    std::vector<SummaryMeasures> measures;
    // One row per game: the level grid's values as texts, columns as levelGridCaptions().
    std::vector<QStringList> matrix;
    std::array<std::vector<QPointF>, 5> series; // posbias, negbias, nubias, emcont, totbias
    QString version;                            // of the last game, for the charts' subtitle
};
SummaryResult summarizeGames(const QStringList &files, const SummaryOptions &options);

// The level grid's column captions (130: "NUM" and the 129 matrix rows).
QStringList levelGridCaptions();
// Column widths in pixels: 50, "SID" 90, "Date" 100, from the 14th column on 200.
int levelGridColumnWidth(int column);
// Chart titles on the level axis.
QStringList summaryChartTitles();

} // namespace vesk::attention
