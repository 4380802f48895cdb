#pragma once
// The one seam through which the analysis opens an enciphered .cdat export.
#include <QByteArray>
#include <QString>
#include <functional>

namespace vesk::analysis {

// Turns the bytes of a .cdat file into its inner text; false with a sentence in
// error when the file is damaged, foreign or not an export at all.
using ExportDecoder = std::function<bool(const QByteArray &fileBytes, QString &plainText, QString &error)>;

// The decoder every new analysis starts with. setExportDecoder replaces it for the
// whole process (start-up installs the export's own cipher; tests a fixture);
// an empty function restores the built-in one, which refuses every file.
ExportDecoder exportDecoder();
void setExportDecoder(ExportDecoder decoder);

} // namespace vesk::analysis
