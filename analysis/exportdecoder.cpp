#include "analysis/exportdecoder.h"

#include "curriculum/cdatcipher.h"

namespace vesk::analysis {
namespace {

// Opens a .cdat file with the export pass phrase. The cipher derives its key once
// per process and caches it, so a batch of files pays for one derivation.
bool builtInDecoder(const QByteArray &bytes, QString &text, QString &error) {
    QString problem;
    text = vesk::cdat::decryptToText(bytes, vesk::cdat::exportPassphrase(), &problem);
    error = problem;
    return problem.isEmpty();
}

ExportDecoder &installed() {
    static ExportDecoder decoder = builtInDecoder;
    return decoder;
}

} // namespace

ExportDecoder exportDecoder() {
    return installed();
}

void setExportDecoder(ExportDecoder decoder) {
    installed() = decoder ? std::move(decoder) : ExportDecoder(builtInDecoder);
}

} // namespace vesk::analysis
