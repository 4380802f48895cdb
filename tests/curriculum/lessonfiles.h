#pragma once
// Lesson files for tests: a plain SQLite file made from SQL statements.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace vesk::test {

// The usual shape: one lesson table with a session's texts.
inline const char *kLessonTable =
    "CREATE TABLE lesson (id INTEGER PRIMARY KEY, sid INTEGER, sida TEXT, info TEXT, Addinfo TEXT, hwr TEXT, "
    "hw TEXT, SQuiz TEXT, Qans1 REAL, Qans2 REAL, Qans3 REAL, Qans4 REAL, Qans5 REAL, Qans6 REAL);";

inline bool writeLessonFile(const QString &path, const QByteArray &sql) {
    QFile::remove(path);
    sqlite3 *h = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(h);
        return false;
    }
    char *error = nullptr;
    const bool ok = sqlite3_exec(h, sql.constData(), nullptr, nullptr, &error) == SQLITE_OK;
    if (!ok) ADD_FAILURE() << error;
    sqlite3_free(error);
    sqlite3_close(h);
    return ok;
}

inline QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace vesk::test
