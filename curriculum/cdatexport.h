#pragma once
// The .cdat export without the database: the line cipher of registration rows,
// the column-value rules, the file name, and the inner text assembled from tables
// given as plain data. The caller walks the study tables into ExportData.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>

namespace vesk::cdat {

// Line cipher: byte XOR high byte of the key, key = (key + cipher byte) * C1 + C2
// (16-bit); upper-case hexadecimal text. UTF-8 in and out.
constexpr uint16_t kLineC1 = 40503;
constexpr uint16_t kLineC2 = 12343;
// Start key of the registration lines (setting "export/linekey", default 28417).
uint16_t lineKey();
QString EncryptStr(const QString &text, uint16_t key);
// Empty with *ok false when the text is not pairs of hexadecimal digits.
QString DecryptStr(const QString &hexText, uint16_t key, bool *ok = nullptr);

// Deciphers, in place, the last count lines that are line-cipher text (the
// registration lines at the end of a decoded export); other lines stay as they are.
void decipherLastLines(QStringList &lines, int count, uint16_t key);

enum class ColumnType { Integer, Int16, Float, Date, Time, DateTime, Text, Boolean, Blob, Other };

// A column value as the export writes it, or nothing at all (not even its comma)
// for a null value and for 16-bit, Boolean, binary and other columns. Null is an
// invalid or null QVariant, or an empty text in a number or date column. A value
// that does not convert to its column's type is written as "0". Dates: text in
// "dd/MM/yyyy hh:mm:ss" (or just the date) or QDate/QDateTime values, written with
// "-" and "_" as separators.
std::optional<QString> formatValue(const QVariant &value, ColumnType type);

struct ExportColumn {
    QString name;
    ColumnType type = ColumnType::Text;
};

struct ExportTable {
    QList<ExportColumn> columns; // in stored order
    QList<QVariantList> rows;    // first to last; a short row reads as nulls
};

struct ExportData {
    QStringList faces; // the "faces" text of every "assess" row, first to last
    ExportTable vidrate, summary, crtsummary, dpsummary, regs;
};

// position + "," + tag + "," + every written value followed by ",".
QString rowLine(int position, const QString &tag, const QList<ExportColumn> &columns,
                const QVariantList &row);
// A "regs" line before enciphering: the first eleven columns, the password column
// written empty with its comma kept.
QString regsLine(int position, const QList<ExportColumn> &columns, const QVariantList &row);
// The whole inner text, lines separated by CR LF, as UTF-8 (what the file holds)
// and as text.
QByteArray buildInnerUtf8(const ExportData &data, uint16_t key);
QString buildInnerText(const ExportData &data, uint16_t key);

// A participant number or site letters may become part of a file name or an
// argument only when this holds: not empty, no leading "-", no "/", "\\" or "..",
// no white space or control characters.
bool isSafeNamePart(const QString &text);

// sid + sida + "_" + "dd-MM-yy_hh_mm_ss" + ".cdat"; a sequence above 1 adds "-2", "-3" ...
// before ".cdat" (the second and later exports of one second). Empty when sid or
// sida is unsafe (each may be empty, not both).
QString cdatFileName(const QString &sid, const QString &sida, const QDateTime &moment, int sequence = 1);

struct WrittenExport {
    QString path; // empty on failure
    QString fileName;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
// Enciphers the inner text with the export pass phrase, writes it as one line of
// hexadecimal digits to dir/cdatFileName(...) and reads it back: a file that does
// not decode to the same text is removed and reported, so only a sound export is
// ever offered for sending. The name is the first sequence free in dir and in every
// folder of alsoFreeIn (the send queue); an existing file is never replaced.
WrittenExport writeExportUtf8(const QByteArray &innerUtf8, const QString &sid, const QString &sida,
                              const QDateTime &moment, const QString &dir,
                              const QStringList &alsoFreeIn = {});
WrittenExport writeExport(const QString &innerText, const QString &sid, const QString &sida,
                          const QDateTime &moment, const QString &dir, const QStringList &alsoFreeIn = {});
// Empty when the file at path decodes to exactly innerUtf8, else why not.
QString verifyExport(const QString &path, const QByteArray &innerUtf8);
// The export of a study: its inner text, enciphered, written as above.
WrittenExport exportStudy(const ExportData &data, const QString &sid, const QString &sida,
                          const QDateTime &moment, const QString &dir, const QStringList &alsoFreeIn = {});

} // namespace vesk::cdat
