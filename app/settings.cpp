/*
 * Resolves the program folder once and caches it, and opens vesk.ini there lazily as an INI-format
 * QSettings. Changing the folder drops the open settings object, so the next settings() call opens
 * the file in the new folder. Writes go through setSetting, which syncs at once and leaves the
 * file readable and writable by its owner only.
 */
#include "app/settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <memory>
#include <sys/stat.h>

namespace vesk {
namespace {
QString g_home;
std::unique_ptr<QSettings> g_settings;
} // namespace

QString homeDir() {
    // Without an application object the executable's folder is unknown, so the working directory
    // is used.
    if (g_home.isEmpty()) {
        const QString env = qEnvironmentVariable("VESK_HOME");
        if (!env.isEmpty())
            setHomeDir(env);
        else if (QCoreApplication::instance())
            setHomeDir(QCoreApplication::applicationDirPath());
        else
            setHomeDir(QDir::currentPath());
    }
    return g_home;
}

void setHomeDir(const QString &dir) {
    QDir().mkpath(dir);
    g_home = QFileInfo(dir).absoluteFilePath();
    g_settings.reset();
}

void initHomeDir(QStringList &arguments) {
    for (int i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--home") && i + 1 < arguments.size()) {
            setHomeDir(arguments[i + 1]);
            arguments.remove(i, 2);
            return;
        }
        if (arguments[i].startsWith(QLatin1String("--home="))) {
            // Example: "--home=/data/s1" gives "/data/s1", since mid(7) skips the seven letters of
            // "--home=".
            setHomeDir(arguments[i].mid(7));
            arguments.remove(i);
            return;
        }
    }
    // No --home given: the cache is cleared so homeDir() chooses again from the environment.
    g_home.clear();
    homeDir();
}

QString homePath(const QString &fileName) {
    return QDir(homeDir()).filePath(fileName);
}

QSettings &settings() {
    if (!g_settings)
        g_settings = std::make_unique<QSettings>(homePath(QStringLiteral("vesk.ini")), QSettings::IniFormat);
    return *g_settings;
}

QVariant setting(const QString &key, const QVariant &defaultValue) {
    return settings().value(key, defaultValue);
}

QString settingText(const QString &key, const QString &defaultValue) {
    return settings().value(key, defaultValue).toString();
}

void setSetting(const QString &key, const QVariant &value) {
    // The file holds the study's secrets: it is never readable by others.
    const mode_t previousMask = ::umask(077);
    settings().setValue(key, value);
    settings().sync();
    ::umask(previousMask);
    ::chmod(QFile::encodeName(settings().fileName()).constData(), S_IRUSR | S_IWUSR);
}

} // namespace vesk
