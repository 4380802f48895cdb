#include "analysis/exportdecoder.h"

// The export's own cipher, when this build has it.
#if __has_include("curriculum/cdatcipher.h")
#include "curriculum/cdatcipher.h"
#define VESK_ANALYSIS_HAS_CDAT_CIPHER 1
#endif

namespace vesk::analysis {
namespace {

// Opens a .cdat file with the export pass phrase. The cipher derives its key once
// per process and caches it, so a batch of files pays for one derivation.
bool builtInDecoder(const QByteArray &bytes, QString &text, QString &error) {
#ifdef VESK_ANALYSIS_HAS_CDAT_CIPHER
    QString problem;
    text = vesk::cdat::decryptToText(bytes, vesk::cdat::exportPassphrase(), &problem);
    error = problem;
    return problem.isEmpty();
#else
    // Without the cipher no .cdat file can be opened: say so rather than guess.
    Q_UNUSED(bytes);
    Q_UNUSED(text);
    error = QStringLiteral("this build has no .cdat decoder");
    return false;
#endif
}

ExportDecoder &installed() {
    static ExportDecoder decoder = builtInDecoder;
    return decoder;
}

} // namespace

ExportDecoder exportDecoder() { return installed(); }

void setExportDecoder(ExportDecoder decoder) { installed() = decoder ? std::move(decoder) : ExportDecoder(builtInDecoder); }

} // namespace vesk::analysis
