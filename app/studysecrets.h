#pragma once
// The secrets a study keeps in its settings file ("vesk.ini"): their keys, the
// built-in standard values (which every copy of the program knows), fresh random
// values for a new study, and the checks that the file is private.
#include <QString>
#include <QStringList>
#include <vector>

namespace vesk {

enum class SecretKind {
    Phrase,        // password or pass phrase: 20 letters and digits
    TabWord,       // six lower-case letters (the day and month are appended to it)
    LineKey,       // 1..65535, the export's line key
    ResearcherBase // 1000..8999, so the daily researcher number keeps four digits
};

struct StudySecret {
    const char *key;
    const char *standard; // the built-in value used while the settings file sets none
    SecretKind kind;
};

// Every secret of the settings, in the order a new settings file lists them.
const std::vector<StudySecret> &studySecrets();

// A fresh random value of the kind (libsodium's generator).
QString generateSecret(SecretKind kind);

// Keys of the study's secrets that still hold their built-in standard value
// (set to it, or not set at all) in the current settings.
QStringList secretsOnStandardValues();

// Writes the study's settings file in dir: for every secret the file does not set
// yet, a fresh random value (or the standard one when standard is true). An
// existing file keeps its values. The file is private to its owner (mode 0600).
bool writeStudySettings(const QString &dir, bool standard, QString *error);

// Why the settings file at path must not be used (others may read or write it),
// or "" when it is private or does not exist.
QString settingsFileProblem(const QString &path);

// Makes the file readable and writable by its owner only.
bool makePrivate(const QString &path);

} // namespace vesk
