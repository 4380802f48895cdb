/*
 * Keeps the study's secrets as a table of settings keys, built-in standard values and kinds, and
 * makes fresh random values for them with libsodium. It also reports which secrets the current
 * settings still leave at their standard values, and writes or checks the settings file.
 * writeStudySettings first refuses a file that group or others can access, then adds only the keys
 * the file lacks under a umask of 077. It syncs, restores the umask on both the success and the
 * error path, and finally sets mode 0600 explicitly. Account names are written beside the secrets
 * and, like them, are never overwritten.
 */
#include "app/studysecrets.h"

#include "app/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <sodium.h>
#include <sys/stat.h>

namespace vesk {

const std::vector<StudySecret> &studySecrets() {
    // A function-local static is built once, on the first call, and C++ makes that initialisation
    // thread-safe; the returned reference stays valid for the rest of the program.
    static const std::vector<StudySecret> secrets = {
        {"database/password", "KT4PW9RBZL2HJ", SecretKind::Phrase},
        {"export/passphrase", "gorm", SecretKind::Phrase},
        {"export/filepassphrase", "pinecork", SecretKind::Phrase},
        {"export/linekey", "28417", SecretKind::LineKey},
        {"export/researcherbase", "4207", SecretKind::ResearcherBase},
        {"attention/gamepassphrase", "gorm", SecretKind::Phrase},
        {"attention/experimenterSecret", "posform-experimenter", SecretKind::Phrase},
        {"attention/researcherSecret", "posform-researcher", SecretKind::Phrase},
        {"interpretation/gamepassphrase", "gorm", SecretKind::Phrase},
        {"staff/experimenterPassword", "tovlim", SecretKind::Phrase},
        {"staff/testPassword", "test", SecretKind::Phrase},
        {"staff/reportPassword", "quillpond", SecretKind::Phrase},
        {"staff/analysisPassword", "saltmarsh", SecretKind::Phrase},
        {"staff/assessmentPassword", "fernglade", SecretKind::Phrase},
        {"staff/databaseFormPassword", "tidewrack", SecretKind::Phrase},
        {"staff/markerPassword", "cobblestone", SecretKind::Phrase},
        {"staff/tabWord", "meadow", SecretKind::TabWord},
    };
    return secrets;
}

namespace {
// randombytes_uniform(size) gives an unbiased index in 0..size-1, so every character of the
// alphabet is equally likely. libsodium must be initialised first, which generateSecret does
// before calling this.
QString randomFrom(const char *alphabet, int length) {
    const auto size = static_cast<uint32_t>(qstrlen(alphabet));
    QString out;
    for (int i = 0; i < length; ++i)
        out.append(QLatin1Char(alphabet[randombytes_uniform(size)]));
    return out;
}

// Account names written beside the secrets, so the file shows whose they are.
struct Account {
    const char *key, *standard;
};
constexpr Account kAccounts[] = {{"staff/experimenterUser", "kelpo"}, {"staff/testUser", "test"}};
} // namespace

QString generateSecret(SecretKind kind) {
    // sodium_init returns 1 when libsodium is already initialised, so calling it on every request
    // is harmless; on failure the result is an empty QString rather than a value from an unready
    // generator.
    if (sodium_init() < 0) return {};
    switch (kind) {
    case SecretKind::Phrase:
        // The alphabet leaves out l, o, I, O, 0 and 1, which are easily confused when read aloud
        // or copied by hand, leaving 56 characters.
        return randomFrom("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789", 20);
    case SecretKind::TabWord:
        return randomFrom("abcdefghijklmnopqrstuvwxyz", 6);
    case SecretKind::LineKey:
        // randombytes_uniform(65535) yields 0..65534, and adding 1 gives 1..65535, so the key is
        // never 0.
        return QString::number(1 + randombytes_uniform(65535));
    case SecretKind::ResearcherBase:
        // 0..7999 plus 1000 gives 1000..8999.
        return QString::number(1000 + randombytes_uniform(8000));
    }
    // Reached only for a value outside the enum's four kinds.
    return {};
}

QStringList secretsOnStandardValues() {
    QStringList standard;
    // The standard value is passed as the fallback, so an unset key reads back as the standard and
    // is reported too; a key set to any other text is not.
    for (const StudySecret &s : studySecrets())
        if (settingText(QLatin1String(s.key), QLatin1String(s.standard)) == QLatin1String(s.standard))
            standard << QLatin1String(s.key);
    return standard;
}

bool makePrivate(const QString &path) {
    // Sets owner read and write only (0600), whatever mode the file had; false when chmod fails.
    return ::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) == 0;
}

QString settingsFileProblem(const QString &path) {
    struct stat st {};
    // When stat fails, most often because no file exists yet, there is nothing to object to, so
    // the file may be created.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return {};
    // Any group or other bit counts. For example, 0644 has 044 set and is refused, while 0600
    // passes.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) == 0) return {};
    return QStringLiteral("The settings file %1 can be read or changed by other users (mode %2). It holds "
                          "the study's passwords and keys, so VESK does not use it. Make it private "
                          "(mode 600, for example with \"chmod 600 %1\") and start VESK again.")
        .arg(QDir::toNativeSeparators(path), QString::number(st.st_mode & 0777, 8));
}

bool writeStudySettings(const QString &dir, bool standard, QString *error) {
    const QString path = QDir(dir).filePath(QStringLiteral("vesk.ini"));
    if (const QString problem = settingsFileProblem(path); !problem.isEmpty()) {
        if (error) *error = problem;
        return false;
    }
    // Nothing of the file is ever readable by others, not even while it is written.
    const mode_t previousMask = ::umask(077);
    {
        // The block ends the QSettings object before the umask is restored and the mode set, so
        // all of its writing happens under the 077 mask.
        QSettings ini(path, QSettings::IniFormat);
        // contains() keeps every value an existing file already has; only missing keys are added.
        for (const Account &a : kAccounts)
            if (!ini.contains(QLatin1String(a.key)))
                ini.setValue(QLatin1String(a.key), QLatin1String(a.standard));
        for (const StudySecret &s : studySecrets())
            if (!ini.contains(QLatin1String(s.key)))
                ini.setValue(QLatin1String(s.key),
                             standard ? QString::fromLatin1(s.standard) : generateSecret(s.kind));
        // sync() writes at once, so status() reflects this write and its errors.
        ini.sync();
        if (ini.status() != QSettings::NoError) {
            ::umask(previousMask);
            if (error) *error = QStringLiteral("Cannot write %1.").arg(QDir::toNativeSeparators(path));
            return false;
        }
    }
    ::umask(previousMask);
    if (!makePrivate(path)) {
        if (error) *error = QStringLiteral("Cannot make %1 private.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

} // namespace vesk
