/*
 * Manages a separate SQLite file of media with one table of pictures (Veskpic2) and one of sounds
 * (Veskwav), each row keyed by ID with file names, a bytes column and a description. A caller
 * opens or creates the file, then lists rows, reads or replaces one row's bytes, and imports a
 * folder in two steps. In the first step, listFiles numbers the files it finds; in the second,
 * commit reads and inserts them in one transaction. Failures go to fail or into error_, and
 * backupTo copies the whole open file with SQLite's online backup.
 */
#include "data/sidedb.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <sqlite3.h>

namespace vesk::db {

// Closes any previous file first. The error is copied out before db_ is destroyed, so a failed
// open holds no database but keeps its message.
bool SideDatabase::open(const QString &path) {
    close();
    path_ = path;
    db_ = std::make_unique<Database>();
    db_->setFileName(path);
    if (!db_->connect(false)) {
        error_ = db_->lastError();
        db_.reset();
        return false;
    }
    return true;
}

// Differs from open only in the true passed to connect.
bool SideDatabase::createEmpty(const QString &path) {
    close();
    path_ = path;
    db_ = std::make_unique<Database>();
    db_->setFileName(path);
    if (!db_->connect(true)) {
        error_ = db_->lastError();
        db_.reset();
        return false;
    }
    return true;
}

bool SideDatabase::create(const QString &path) {
    if (!createEmpty(path)) return false;
    const QString sql = QStringLiteral(
        "DROP TABLE IF EXISTS Veskpic2; DROP TABLE IF EXISTS Veskwav; "
        "CREATE TABLE Veskpic2 ( [ID] INTEGER PRIMARY KEY, [PIC1] BLOB NULL, [fname] VARCHAR (30), "
        "[Picture] BLOB COLLATE NOCASE, [Filename] VARCHAR (255) , [Folder] VARCHAR (255), [Description] "
        "BLOB); "
        "CREATE INDEX Veskpic2fname ON [Veskpic2]([fname]);"
        "CREATE TABLE Veskwav ( [ID] INTEGER PRIMARY KEY, [WAV] BLOB NULL, [fname] VARCHAR (30), "
        "[Filename] VARCHAR (255) , [Folder] VARCHAR (255), [Description] BLOB); "
        "CREATE INDEX Veskwavfname ON [Veskwav]([fname]);");
    // The drops, the table creation and the seed rows share one transaction, so a failure rolls
    // all of create's statements back.
    if (!db_->beginTransaction()) return fail(db_->lastError());
    bool ok = db_->exec(sql);
    const QString sample = QStringLiteral("Exempel: en beskrivning i UTF-8 – åäö, ü, é, ß, 日本語");
    // Each table gets IDs 1 and 2 (empty_pic1, empty_pic2, empty_wav1, empty_wav2). listFiles
    // never numbers below 3, so imported files do not take these IDs.
    for (Kind k : {Kind::Pictures, Kind::Sounds}) {
        const QString stem = k == Kind::Pictures ? QStringLiteral("empty_pic") : QStringLiteral("empty_wav");
        const QString ext = k == Kind::Pictures ? QStringLiteral(".jpg") : QStringLiteral(".wav");
        for (int id = 1; id <= 2 && ok; ++id) {
            Statement q(*db_, QStringLiteral(
                                  "INSERT INTO %1 (ID, fname, Filename, Description) VALUES (?1, ?2, ?3, ?4)")
                                  .arg(tableOf(k)));
            q.bind(1, id).bind(2, stem + QString::number(id)).bind(3, stem + QString::number(id) + ext);
            // Only ID 1 gets the sample description, stored as UTF-8 bytes; ID 2's description
            // stays null.
            q.bind(4, id == 1 ? QVariant(sample.toUtf8()) : QVariant());
            ok = q.run();
            if (!ok) error_ = q.error();
        }
    }
    if (!ok) {
        // A statement's own error message is kept over the database's message.
        if (error_.isEmpty()) error_ = db_->lastError();
        db_->rollback();
        return false;
    }
    return db_->commit() || fail(db_->lastError());
}

void SideDatabase::close() {
    db_.reset();
}

std::vector<SideDatabase::Row> SideDatabase::rows(Kind k) {
    std::vector<Row> out;
    if (!isOpen()) return out;
    Statement q(
        *db_,
        QStringLiteral("SELECT ID, Filename, fname, Description FROM %1 ORDER BY rowid").arg(tableOf(k)));
    while (q.next()) {
        // The description may come back as bytes or as text; bytes are decoded as UTF-8, matching
        // how create stores it.
        const QVariant d = q.value(3);
        out.push_back(
            {q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
             d.typeId() == QMetaType::QByteArray ? QString::fromUtf8(d.toByteArray()) : d.toString()});
    }
    // A read error is kept in error_, and the rows read before it are still returned.
    if (!q.error().isEmpty()) error_ = q.error();
    return out;
}

QByteArray SideDatabase::media(Kind k, qint64 id) {
    if (!isOpen()) return {};
    Statement q(*db_, QStringLiteral("SELECT %1 FROM %2 where ID = ?1").arg(mediaColumnOf(k), tableOf(k)));
    q.bind(1, id);
    // Returns empty bytes when the file is closed or no row has that ID.
    return q.next() ? q.value(0).toByteArray() : QByteArray();
}

bool SideDatabase::storeMedia(Kind k, qint64 id, const QByteArray &bytes) {
    if (!isOpen()) return fail(QStringLiteral("The side database is not open."));
    Statement q(*db_,
                QStringLiteral("UPDATE %1 SET %2 = ?1 WHERE ID = ?2").arg(tableOf(k), mediaColumnOf(k)));
    q.bind(1, bytes).bind(2, id);
    return q.run() || fail(q.error());
}

bool SideDatabase::execute(const QString &sql) {
    if (!isOpen()) return fail(QStringLiteral("The side database is not open."));
    return db_->exec(sql) || fail(db_->lastError());
}

std::vector<SideDatabase::PendingFile>
SideDatabase::listFiles(const QString &folder, Kind k, const std::vector<PendingFile> &alreadyListed) {
    // The first new ID is the largest of 3, the table's MAX(ID)+1 and each pending id+1. With
    // stored IDs up to 7 and a pending id of 9, numbering starts at 10.
    qint64 next = 3;
    if (isOpen()) {
        Statement q(*db_, QStringLiteral("SELECT MAX(ID) FROM %1").arg(tableOf(k)));
        if (q.next() && !q.value(0).isNull()) next = std::max(next, q.value(0).toLongLong() + 1);
    }
    for (const PendingFile &f : alreadyListed)
        next = std::max(next, f.id + 1);
    QStringList paths;
    QDirIterator it(folder, {k == Kind::Pictures ? QStringLiteral("*.jpg") : QStringLiteral("*.wav")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    // Paths from all subfolders are sorted, so the same folder always gets the same numbering.
    paths.sort();
    std::vector<PendingFile> out;
    for (const QString &p : paths) {
        const QFileInfo info(p);
        out.push_back({p, info.completeBaseName(), info.fileName(), next++});
    }
    return out;
}

QString SideDatabase::statementText(const PendingFile &f, Kind k) {
    // Values go in double quotes with inner quotes doubled. commit does not use this text; it
    // binds the values instead.
    auto quoted = [](QString s) {
        return QLatin1Char('"') + s.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    };
    return QStringLiteral("INSERT INTO %1(Filename,ID,fname) VALUES (%2,%3,%4);")
        .arg(tableOf(k), quoted(f.stem), QString::number(f.id), quoted(f.name));
}

bool SideDatabase::commit(const std::vector<PendingFile> &files, Kind k) {
    if (!isOpen()) return fail(QStringLiteral("The side database is not open."));
    if (!db_->beginTransaction()) return fail(db_->lastError());
    // Each file is read whole into memory. An unreadable file or a failed insert rolls back every
    // row this call has already added.
    for (const PendingFile &f : files) {
        QFile file(f.path);
        if (!file.open(QIODevice::ReadOnly)) {
            db_->rollback();
            return fail(QStringLiteral("%1: %2").arg(f.path, file.errorString()));
        }
        Statement q(*db_, QStringLiteral("INSERT INTO %1(Filename,ID,fname,%2) VALUES (?1,?2,?3,?4)")
                              .arg(tableOf(k), mediaColumnOf(k)));
        q.bind(1, f.stem).bind(2, f.id).bind(3, f.name).bind(4, file.readAll());
        if (!q.run()) {
            const QString why = QStringLiteral("%1: %2").arg(f.name, q.error());
            db_->rollback();
            return fail(why);
        }
    }
    return db_->commit() || fail(db_->lastError());
}

bool SideDatabase::backupTo(const QString &target) {
    if (!isOpen()) return fail(QStringLiteral("The side database is not open."));
    sqlite3 *dest = nullptr;
    // sqlite3_open_v2 can return a handle even when it fails, so the handle is closed either way;
    // only a failed allocation leaves it null.
    if (sqlite3_open_v2(target.toUtf8().constData(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        const QString why = dest ? QString::fromUtf8(sqlite3_errmsg(dest)) : QStringLiteral("out of memory");
        sqlite3_close(dest);
        return fail(why);
    }
    sqlite3_backup *b = sqlite3_backup_init(dest, "main", db_->handle(), "main");
    int rc = SQLITE_ERROR;
    if (b) {
        // A step of -1 copies every page at once and replaces the target's contents. If
        // backup_init fails, rc stays SQLITE_ERROR and the reason is taken from dest before dest
        // is closed.
        rc = sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
    }
    const QString why = QString::fromUtf8(sqlite3_errmsg(dest));
    sqlite3_close(dest);
    if (rc != SQLITE_DONE) return fail(why);
    return true;
}

} // namespace vesk::db
