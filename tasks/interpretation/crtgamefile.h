#pragma once
// The interpretation-training game file (".icgm"): 81 lines of the game's state,
// compressed and enciphered as one line of hexadecimal text, with its exchange
// with the study server. Knows no widget.
#include "curriculum/exportupload.h"
#include "tasks/interpretation/crtgame.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vesk::crt {

inline constexpr int kGameFileLines = 81;

// Who and when a game file belongs to (lines 0 to 4).
struct GameFileHeader {
    QString sid, sida, session, when, version;
};

struct GameFile {
    GameFileHeader header;
    Game game; // game.ntot: every trial of the game so far
};

// The 81 lines; `trialsDone` of the run are added to the game's ntot.
QStringList gameFileLines(const GameFileHeader &header, const Game &game, int trialsDone);
// Whole numbers of a game file stay within this (counts from 0), decimals within
// the other: the totals and sums made from them cannot overflow.
inline constexpr double kGameFileIntLimit = 10'000'000;
inline constexpr double kGameFileDecimalLimit = 1e12;
// Reads the 81 lines back (the repeated lines 33 and 34 are taken from their later
// copies 35 and 36). False, with file untouched and the message in *error naming
// the line and value, when a line is missing or a number is not one or lies
// outside its field's range.
bool parseGameFileLines(const QStringList &lines, GameFile &file, QString *error = nullptr);

// Pass phrase of game files: setting "interpretation/gamepassphrase" (default "gorm").
QString gamePassphrase();
QByteArray encodeGameFile(const QStringList &lines, const QString &passphrase = gamePassphrase());

struct DecodedGameFile {
    GameFile file;
    QString error; // empty when read
    bool ok() const { return error.isEmpty(); }
};
// Refuses damaged, tampered, truncated or foreign text.
DecodedGameFile decodeGameFile(const QByteArray &hexText, const QString &passphrase = gamePassphrase());
DecodedGameFile readGameFile(const QString &path, const QString &passphrase = gamePassphrase());
// Writes the file whole or not at all.
bool writeGameFile(const QString &path, const QStringList &lines, QString *error = nullptr);

// folder / number letters moment ("dd-MM-yy_hh_mm_ss") "lev_" level "_lev.icgm";
// empty when the number or letters cannot be part of a file name.
QString automaticGameFileName(const QString &folder, const QString &sid, const QString &sida, int level,
                              const QDateTime &when);
// A chosen name with ".icgm" added unless it already ends so.
QString withGameExtension(const QString &path);

// Remote folder of game files: setting "interpretation/serverfolder" (default "cgm").
QString serverGameFolder();
upload::Result uploadGame(const upload::Target &target, const QString &localPath);

struct DownloadReport {
    upload::Result result;
    QStringList files; // the participant's files taken, by name
};
// Fetches number + letters + "*.icgm" into a private staging folder and moves only
// regular files named for this participant into `folder`.
DownloadReport downloadGames(const upload::Target &target, const QString &sid, const QString &sida,
                             const QString &folder);

} // namespace vesk::crt
