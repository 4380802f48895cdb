// The readers of experiment definitions: the demo study's source records (one
// definition per file) and the checked conversions of definition values.
#include "data/definitionfields.h"
#include "data/demostudy.h"
#include "fuzzsupport.h"

#include <QFile>
#include <QTemporaryDir>

namespace db = vesk::db;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vesk::fuzz::initialise([](const QByteArray &text) { return text; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static QTemporaryDir dir;
    static const bool ready = [] {
        QFile trials(dir.filePath(QStringLiteral("trials.csv"))); // for "trials = @trials.csv"
        return trials.open(QIODevice::WriteOnly) && trials.write("1,a,b\n2,c,d\n") > 0;
    }();
    // "@name" reads a file beside the definition: keep the fuzzer in its own folder
    // (a path out of it could name an endless device).
    const QByteArray input = vesk::fuzz::bytes(data, size);
    if (!ready || input.contains('/') || input.contains("..")) return 0;
    const QString path = dir.filePath(QStringLiteral("input.def"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 0;
        f.write(reinterpret_cast<const char *>(data), qsizetype(size));
    }
    std::vector<db::SourceRecord> records;
    QString error;
    if (db::readSourceRecords(path, records, &error)) {
        for (const auto &r : records) {
            for (const char *column : {"name", "randomize", "EEG", "trials"}) {
                const QString value = r.value(QString::fromLatin1(column));
                try {
                    (void)vesk::definitionInteger(QStringLiteral("FUZZ"), QString::fromLatin1(column), value);
                    (void)vesk::definitionDecimal(QStringLiteral("FUZZ"), QString::fromLatin1(column), value);
                } catch (const vesk::DefinitionError &) {
                }
                (void)vesk::decodeColourAndSize(value.toDouble());
            }
        }
    }
    return 0;
}
