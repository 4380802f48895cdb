// The trial-list reader every task checks at Start: lines, fields, and the
// checked conversions (which refuse with a DefinitionError, never crash).
#include "app/kelpounit.h"
#include "data/definitionfields.h"
#include "fuzzsupport.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vesk::fuzz::initialise([](const QByteArray &text) { return text; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(vesk::fuzz::bytes(data, size));
    const auto lines = vesk::splitTrialList(text);
    // The conversions of the first lines (refusals throw; thousands of them add
    // nothing but time).
    for (size_t n = 0; n < std::min<size_t>(lines.size(), 64); ++n) {
        const auto &line = lines[n];
        for (int i = 0; i < 4; ++i) {
            try {
                (void)vesk::trialInteger(QStringLiteral("FUZZ"), line, i);
            } catch (const vesk::DefinitionError &) {
            }
            try {
                (void)vesk::trialDecimal(QStringLiteral("FUZZ"), line, i);
            } catch (const vesk::DefinitionError &) {
            }
        }
        QStringList parts;
        ParseDelimited(parts, line.fields.join(QLatin1Char(';')), QStringLiteral(";"));
    }
    return 0;
}
