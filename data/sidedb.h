#pragma once
// The experimenter's side database of pictures and sounds ("vesksqlite.db"), a
// plain SQLite file with the tables "Veskpic2" (column Picture) and "Veskwav"
// (column WAV). Logic only; the database form's "Sqlite db" page drives it.
#include "data/database.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace vesk::db {

class SideDatabase {
  public:
    enum class Kind { Pictures, Sounds };

    struct Row {
        qint64 id = 0;
        QString filename;
        QString fname;
        QString description;
    };
    // One file found by listFiles, with the row it will become.
    struct PendingFile {
        QString path;
        QString stem; // name without extension -> Filename
        QString name; // file name -> fname
        qint64 id = 0;
    };

    static QString tableOf(Kind k) {
        return k == Kind::Pictures ? QStringLiteral("Veskpic2") : QStringLiteral("Veskwav");
    }
    static QString mediaColumnOf(Kind k) {
        return k == Kind::Pictures ? QStringLiteral("Picture") : QStringLiteral("WAV");
    }

    QString path() const { return path_; }
    bool isOpen() const { return db_ && db_->isConnected(); }
    QString lastError() const { return error_; }

    // Opens an existing file.
    bool open(const QString &path);
    // Creates the file if needed and (re)creates both tables with their two
    // placeholder rows each.
    bool create(const QString &path);
    // Creates an empty file (no tables) and opens it.
    bool createEmpty(const QString &path);
    void close();

    std::vector<Row> rows(Kind k);
    QByteArray media(Kind k, qint64 id);
    bool storeMedia(Kind k, qint64 id, const QByteArray &bytes);
    // Runs what the experimenter typed, as it stands.
    bool execute(const QString &sql);

    // Every .jpg (or .wav) file under folder, recursively, numbered from the
    // first free ID (at least 3) after the table's rows and the already listed ones.
    std::vector<PendingFile> listFiles(const QString &folder, Kind k,
                                       const std::vector<PendingFile> &alreadyListed);
    // The statement shown for one listed file.
    static QString statementText(const PendingFile &f, Kind k);
    // Inserts the listed rows (values bound, never spliced) and stores each
    // file's bytes in its row, in one transaction.
    bool commit(const std::vector<PendingFile> &files, Kind k);

    // Online backup of the open file into target.
    bool backupTo(const QString &target);

  private:
    bool fail(const QString &e) {
        error_ = e;
        return false;
    }
    std::unique_ptr<Database> db_;
    QString path_;
    QString error_;
};

} // namespace vesk::db
