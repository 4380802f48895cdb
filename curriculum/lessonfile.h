#pragma once
// Lesson files and media lessons ("zuos").
//
// A lesson file is an SQLite file holding one lesson table: rows shaped like the
// study's "VESK" rows (sid and the session texts). It comes from outside (the
// experimenter's disk or the study server), so it is opened read-only, its schema
// is checked before any row is read, and only the known text and answer columns
// are read, by quoted name, into memory.
//
// Media lessons are tables of the second database ("zuodb") made as copies of
// its template "temp": "info" holds the lesson text and "infob" the video.
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace vesk::db {
class Database;
}

namespace vesk::lessonfile {

// The columns a lesson file may carry and that are read from it.
const QStringList &contentColumns();

class LessonFile {
  public:
    // Opens `path` read-only and checks it: one table, no views or triggers, a
    // "sid" column, no column other than a lesson row's. False with error().
    bool open(const QString &path);
    bool isOpen() const { return open_; }
    QString path() const { return path_; }
    QString tableName() const { return table_; }
    QString error() const { return error_; }
    const std::vector<QVariantMap> &rows() const { return rows_; }
    // The row with this sid, else the programme's row (programme x 10), else the
    // first row; nullptr for an empty file.
    const QVariantMap *contentRow(int sid, int programmeSid) const;

  private:
    bool fail(const QString &why);
    bool open_ = false;
    QString path_, table_, error_;
    std::vector<QVariantMap> rows_;
};

// Media lessons in the second database.
inline constexpr const char *kTemplateTable = "temp";

// A name a new media lesson may take: a letter first, then letters, digits or
// "_", at most 25 characters (the width of "whivid"), not a reserved name.
bool validZuoName(const QString &name, QString *why = nullptr);

enum class NewZuo { Created, Exists, Invalid, Failed };
// Copies the template under `name` when the name is valid and free.
NewZuo createZuo(db::Database &zuodb, const QString &name, QString *why = nullptr);
// The tables a click may act on: the lesson tables of the second database (those
// with "info" and "infob"), the template first; all but it for "Clear Blobs".
QStringList zuoTables(const db::Database &zuodb, bool leaveOutFirst = false);
// Empties a media lesson (every row); the template and unknown names are refused.
bool clearZuo(db::Database &zuodb, const QString &table, QString *why = nullptr);
// Writes the video bytes or the lesson text into the lesson's first row (made
// when the table is empty).
bool storeZuoVideo(db::Database &zuodb, const QString &table, const QByteArray &video,
                   QString *why = nullptr);
bool storeZuoText(db::Database &zuodb, const QString &table, const QString &text, QString *why = nullptr);

// The file suffix that tells the player the video's container, from its first
// bytes (".webm", ".mp4", ".avi", ".wmv", ".ogv"; ".mp4" when unknown).
QString videoSuffix(const QByteArray &video);

// Stores edited session texts into the study's "VESK" row of `sid` (a new row
// when the study has none), so content loaded from a lesson file becomes the
// study's own. `values` maps content columns to their values.
bool storeContent(db::Database &main, int sid, const QVariantMap &values, QString *why = nullptr);

} // namespace vesk::lessonfile
