#include "analysis/exportdecoder.h"

namespace vesk::analysis {
namespace {

// Until the export cipher is linked in, no .cdat file can be opened: say so
// rather than guess at the bytes.
bool noDecoder(const QByteArray &, QString &, QString &error) {
    error = QStringLiteral("this build has no .cdat decoder");
    return false;
}

ExportDecoder &installed() {
    static ExportDecoder decoder = noDecoder;
    return decoder;
}

} // namespace

ExportDecoder exportDecoder() { return installed(); }

void setExportDecoder(ExportDecoder decoder) { installed() = decoder ? std::move(decoder) : ExportDecoder(noDecoder); }

} // namespace vesk::analysis
