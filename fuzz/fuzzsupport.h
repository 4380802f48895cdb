#pragma once
// What every fuzz target shares: a program folder of its own (the settings file
// and anything written land there, never in the working folder) and the seed
// corpus made from the demo study: with VESK_FUZZ_SEEDS=DIR set, the target
// writes its seeds into DIR at start-up (each demo source passed through
// toSeed) and the fuzzing then starts from them.
#include "app/settings.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace vesk::fuzz {

inline void initialise(const std::function<QByteArray(const QByteArray &)> &toSeed) {
    static QTemporaryDir home;
    vesk::setHomeDir(home.path());
    const QString seeds = qEnvironmentVariable("VESK_FUZZ_SEEDS");
    if (seeds.isEmpty()) return;
    QDir().mkpath(seeds);
    QDirIterator it(QStringLiteral(VESK_SOURCE_DIR "/assets/demo"), {"*.def", "*.csv", "*.txt"}, QDir::Files,
                    QDirIterator::Subdirectories);
    int n = 0;
    while (it.hasNext()) {
        QFile in(it.next());
        if (!in.open(QIODevice::ReadOnly) || in.size() > (1 << 20)) continue;
        QFile out(QDir(seeds).filePath(QStringLiteral("demo-%1").arg(++n)));
        if (out.open(QIODevice::WriteOnly)) out.write(toSeed(in.readAll()));
    }
}

inline QByteArray bytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace vesk::fuzz
