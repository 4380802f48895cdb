/*
 * Creates a new study's two keyed database files and provides the password helpers used for it.
 * databasePassword gives the file key from the settings, and hashPassword and verifyPassword wrap
 * libsodium's Argon2id string format. createStudy checks the folder, then calls createFile for the
 * main file and then the media file. createFile connects each file with the key and creates its
 * tables. For the main file it also opens "regs" and adds the two reserved rows through
 * addReservedRow. If any step fails, both files and their companion files are removed.
 */
#include "data/study.h"

#include "app/settings.h"
#include "data/dataset.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <sodium.h>

namespace vesk::db {

QByteArray databasePassword() {
    return vesk::settingText(QLatin1String(kPasswordKey), QLatin1String(kDefaultPassword)).toUtf8();
}

QString hashPassword(const QString &plain) {
    // sodium_init may be called on every use: it returns 1 once it is already set up, and below 0
    // only on failure. An empty result means failure, and addReservedRow checks for that.
    if (sodium_init() < 0) return {};
    const QByteArray p = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, p.constData(), static_cast<unsigned long long>(p.size()),
                              crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    // The libsodium hash string is ASCII and NUL-terminated within crypto_pwhash_STRBYTES, so
    // reading it as Latin-1 up to the NUL gives the whole hash.
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &hash, const QString &plain) {
    // An empty stored hash never verifies, so a row without a hash refuses every password,
    // including an empty one.
    if (sodium_init() < 0 || hash.isEmpty()) return false;
    const QByteArray h = hash.toLatin1(), p = plain.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), p.constData(),
                                    static_cast<unsigned long long>(p.size())) == 0;
}

namespace {
struct Reserved {
    int sid;
    const char *sida;
    const char *userKey, *userDefault, *passwordKey, *passwordDefault;
};

// Fills one new row: it inserts, sets every field, then posts. If hashing fails it returns false
// before posting.
bool addReservedRow(Dataset &regs, const Reserved &r, const QString &when) {
    regs.insert();
    regs.fieldByName(QStringLiteral("sid")).setInteger(r.sid);
    regs.fieldByName(QStringLiteral("sida")).setString(QLatin1String(r.sida));
    regs.fieldByName(QStringLiteral("tdate")).setString(when);
    regs.fieldByName(QStringLiteral("veskver")).setFloat(15.56);
    regs.fieldByName(QStringLiteral("username"))
        .setString(vesk::settingText(QLatin1String(r.userKey), QLatin1String(r.userDefault)));
    const QString hash =
        hashPassword(vesk::settingText(QLatin1String(r.passwordKey), QLatin1String(r.passwordDefault)));
    if (hash.isEmpty()) return false;
    regs.fieldByName(QStringLiteral("password")).setString(hash);
    for (const char *zero : {"update", "userwhere", "wmhave", "imphave", "dphave", "assessord"})
        regs.fieldByName(QLatin1String(zero)).setInteger(0);
    regs.fieldByName(QStringLiteral("progt")).setInteger(9);
    // Only t1 is set to 1; t2 to t13 are set to 0.
    for (int n = 1; n <= 13; ++n)
        regs.fieldByName(QStringLiteral("t%1").arg(n)).setInteger(n == 1 ? 1 : 0);
    for (int n = 1; n <= 5; ++n)
        regs.fieldByName(QStringLiteral("studyord%1").arg(n)).setInteger(0);
    // Zeroes every column in the table whose name starts with 's', ends with 'N' and contains a
    // 't'. The columns are found by this name test, not by a fixed list.
    for (const Column &c : regs.columns()) // every slot count
        if (c.name.startsWith(QLatin1Char('s')) && c.name.endsWith(QLatin1Char('N')) &&
            c.name.contains(QLatin1Char('t')))
            regs.fieldByName(c.name).setInteger(0);
    // Sets twelve slots: s1t1 to s12t1 get "Faces", and s1t5 to s12t5 get "Train attention".
    for (int n = 1; n <= 12; ++n) {
        regs.fieldByName(QStringLiteral("s%1t1").arg(n)).setString(QStringLiteral("Faces"));
        regs.fieldByName(QStringLiteral("s%1t5").arg(n)).setString(QStringLiteral("Train attention"));
    }
    return regs.post();
}

bool createFile(const QString &path, StudyFile which, const QByteArray &key, QString *error) {
    Database db;
    db.setFileName(path);
    db.setPassword(key);
    // On failure, the error text comes from the connection's lastError.
    if (!db.connect(true) || !createStudyTables(db, which)) {
        if (error) *error = QStringLiteral("Could not create %1: %2").arg(path, db.lastError());
        return false;
    }
    if (which == StudyFile::Main) {
        Dataset regs;
        regs.setDatabase(&db);
        regs.setTableName(QStringLiteral("regs"));
        const QString when = dateTimeText(QDateTime::currentDateTime());
        // The experimenter row comes first and the test row (sid 2) second, matching the order the
        // header promises.
        const Reserved rows[] = {
            {kExperimenterSid, kExperimenterSida, kExperimenterUserKey, kDefaultExperimenterUser,
             kExperimenterPasswordKey, kDefaultExperimenterPassword},
            {2, "TST", kTestUserKey, "test", kTestPasswordKey, "test"},
        };
        // Because ok is chained, the first failure skips the remaining rows, and the reported
        // error is the dataset's last error.
        bool ok = regs.open();
        for (const Reserved &r : rows)
            ok = ok && addReservedRow(regs, r, when);
        if (!ok) {
            if (error) *error = QStringLiteral("Could not add the reserved rows: %1").arg(regs.lastError());
            return false;
        }
    }
    return true;
}
} // namespace

bool createStudy(const QString &dir, QString *error, const QByteArray &key) {
    // An empty key falls back to the configured database password.
    const QByteArray k = key.isEmpty() ? databasePassword() : key;
    // mkpath also succeeds when the folder already exists, so only the file check below guards an
    // existing study.
    if (!QDir().mkpath(dir)) {
        if (error) *error = QStringLiteral("Cannot create the folder %1.").arg(dir);
        return false;
    }
    const QString main = QDir(dir).filePath(QLatin1String(kMainFile));
    const QString media = QDir(dir).filePath(QLatin1String(kMediaFile));
    // Both names are checked before anything is written. This means a folder holding either file
    // is left untouched.
    for (const QString &f : {main, media}) {
        if (QFileInfo::exists(f)) {
            if (error) *error = QStringLiteral("%1 already exists; a study is never overwritten.").arg(f);
            return false;
        }
    }
    // Short-circuit order: if the main file fails, the media file is never created. The cleanup
    // below may delete both files because neither existed before this call.
    if (createFile(main, StudyFile::Main, k, error) && createFile(media, StudyFile::Media, k, error))
        return true;
    // Leave no half-made study behind.
    for (const QString &f : {main, media})
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(f + suffix);
    return false;
}

} // namespace vesk::db
