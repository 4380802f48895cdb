#pragma once
// The study's files, their password, and the creation of a new empty study.
#include "data/schema.h"

#include <QString>

namespace vesk::db {

inline constexpr const char *kMainFile = "veskdb.abs";
inline constexpr const char *kMediaFile = "zuodb.abs";
inline constexpr const char *kSideFile = "vesksqlite.db";

// Settings (vesk.ini) with their defaults.
inline constexpr const char *kPasswordKey = "database/password";
inline constexpr const char *kDefaultPassword = "KT4PW9RBZL2HJ";
inline constexpr const char *kExperimenterUserKey = "staff/experimenterUser";
inline constexpr const char *kExperimenterPasswordKey = "staff/experimenterPassword";
inline constexpr const char *kTestUserKey = "staff/testUser";
inline constexpr const char *kTestPasswordKey = "staff/testPassword";
inline constexpr const char *kDefaultExperimenterUser = "kelpo";
inline constexpr const char *kDefaultExperimenterPassword = "tovlim";
// The reserved "regs" row of the experimenter account (the first row of a study).
inline constexpr int kExperimenterSid = 1;
inline constexpr const char *kExperimenterSida = "EXP";

// The key of both study files (setting, default the study's standard password).
QByteArray databasePassword();

// A participant password as an Argon2id hash string (libsodium), and its check.
QString hashPassword(const QString &plain);
bool verifyPassword(const QString &hash, const QString &plain);

// Creates "veskdb.abs" and "zuodb.abs" in dir with every table and the two
// reserved "regs" rows (the experimenter account, then a test account). Refuses
// to touch a folder that already holds either file. Empty key: the setting.
bool createStudy(const QString &dir, QString *error, const QByteArray &key = {});

} // namespace vesk::db
