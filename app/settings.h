#pragma once
// The program folder and the one settings file ("vesk.ini") in it.
#include <QString>
#include <QVariant>

class QSettings;

namespace vesk {

// The program folder: --home DIR, else $VESK_HOME, else the executable's folder.
QString homeDir();
void setHomeDir(const QString &dir);
// Picks the program folder from the command line and environment; removes
// "--home DIR" from the arguments it was given.
void initHomeDir(QStringList &arguments);
QString homePath(const QString &fileName);

QSettings &settings();
// A setting's value, or its specified default when the file does not set it.
QVariant setting(const QString &key, const QVariant &defaultValue);
QString settingText(const QString &key, const QString &defaultValue);
void setSetting(const QString &key, const QVariant &value);

} // namespace vesk
