// The analysis's line router and summaries: any decoded text, as the analysis
// of a decrypted export (type "txt") reads it, routed into the per-task texts.
#include "analysis/analysiscore.h"
#include "fuzzsupport.h"

#include <QTemporaryDir>

namespace an = vesk::analysis;

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vesk::fuzz::initialise([](const QByteArray &text) { return text; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static QTemporaryDir out;
    an::AnalysisOptions options;
    options.type = an::DataType::Txt;
    options.decrypted = true;
    options.plotAttention = true;
    options.outputDir = out.path();
    an::AnalysisCore core(options);
    const QString text = QString::fromUtf8(vesk::fuzz::bytes(data, size));
    core.parseText(QStringLiteral("fuzz.txt"), text);
    an::Fields f;
    for (const QStringView line : an::splitLines(text)) {
        f.split(line);
        (void)an::routeLine(f);
    }
    return 0;
}
