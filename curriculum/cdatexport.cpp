/*
 * Builds the .cdat export from tables already read into ExportData and writes it to disk.
 * buildInnerUtf8 puts the text together in this order: each run's trial memo, then one CR LF line
 * per row of the four summary tables (made by rowLine and formatValue), then "REGS" and the
 * registration rows, each one line-ciphered by EncryptStr. writeExportUtf8 claims a fresh file
 * name, seals the text with the export pass phrase as hexadecimal, replaces the claimed empty file
 * in one step, and reads it back, removing the file on any mismatch. DecryptStr and
 * decipherLastLines reverse the line cipher for a reader of the decoded text.
 */
#include "curriculum/cdatexport.h"

#include "app/settings.h"
#include "curriculum/cdatcipher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <exception>

namespace vesk::cdat {

uint16_t lineKey() {
    // The cast keeps only the low 16 bits, so a setting of 65537 gives 1; a setting that is not a
    // number gives 0.
    return uint16_t(setting(QStringLiteral("export/linekey"), 28417).toUInt());
}

QString EncryptStr(const QString &text, uint16_t key) {
    static const char digits[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString out;
    out.reserve(bytes.size() * 2);
    // The cipher works on UTF-8 bytes, so a non-ASCII character takes two or more hexadecimal
    // pairs.
    for (const char b : bytes) {
        // The key advances with the cipher byte, not the plain byte, so a decipherer can rebuild
        // the key sequence from the cipher text alone. With key 28417 (high byte 0x6F), 'A' (0x41)
        // becomes 0x2E and is written "2E". The key then becomes (28417 + 46) * 40503 + 12343 cut
        // to 16 bits, which is 5456.
        const auto c = uint8_t(uint8_t(b) ^ uint8_t(key >> 8));
        key = uint16_t((key + c) * kLineC1 + kLineC2);
        out.append(QLatin1Char(digits[c >> 4])).append(QLatin1Char(digits[c & 15]));
    }
    return out;
}

QString DecryptStr(const QString &hexText, uint16_t key, bool *ok) {
    // Failure is set first, so every early return reports it; an empty text passes with ok true
    // and gives an empty string.
    if (ok) *ok = false;
    // An odd length cannot be pairs of digits.
    if (hexText.size() % 2 != 0) return {};
    QByteArray bytes;
    bytes.reserve(hexText.size() / 2);
    const auto nibble = [](QChar ch) {
        const char16_t u = ch.unicode();
        if (u >= u'0' && u <= u'9') return int(u - u'0');
        if (u >= u'A' && u <= u'F') return int(u - u'A' + 10);
        if (u >= u'a' && u <= u'f') return int(u - u'a' + 10);
        return -1;
    };
    for (qsizetype i = 0; i < hexText.size(); i += 2) {
        const int hi = nibble(hexText[i]), lo = nibble(hexText[i + 1]);
        if (hi < 0 || lo < 0) return {};
        const auto c = uint8_t(hi << 4 | lo);
        bytes.append(char(c ^ uint8_t(key >> 8)));
        // The key is updated from c, the cipher byte, exactly as EncryptStr does, so both sides
        // stay in step.
        key = uint16_t((key + c) * kLineC1 + kLineC2);
    }
    if (ok) *ok = true;
    return QString::fromUtf8(bytes);
}

void decipherLastLines(QStringList &lines, int count, uint16_t key) {
    // Each line restarts from the same key, matching buildInnerUtf8, which enciphers every
    // registration line from the start key. A count above the list size covers every line; a count
    // of zero or less covers none.
    for (qsizetype i = std::max<qsizetype>(0, lines.size() - count); i < lines.size(); ++i) {
        bool ok = false;
        const QString plain = DecryptStr(lines[i], key, &ok);
        // A line that is not hexadecimal stays as it is. An empty line would decipher to an empty
        // string with ok true, so it is skipped.
        if (ok && !lines[i].isEmpty()) lines[i] = plain;
    }
}

namespace {

// The In formats are the forms accepted when reading; the Out formats, with "-" and "_" as
// separators, are the forms written.
const QString kDateIn = QStringLiteral("dd/MM/yyyy");
const QString kDateTimeIn = QStringLiteral("dd/MM/yyyy hh:mm:ss");
const QString kTimeIn = QStringLiteral("hh:mm:ss");
const QString kDateOut = QStringLiteral("dd-MM-yyyy");
const QString kTimeOut = QStringLiteral("hh_mm_ss");

// Tried in order: a QDateTime value, a QDate at midnight, text as a date and time, text as a date
// alone (at midnight), then ISO text. The first valid result wins.
std::optional<QDateTime> readDateTime(const QVariant &v) {
    if (v.metaType().id() == QMetaType::QDateTime) return v.toDateTime();
    if (v.metaType().id() == QMetaType::QDate) return v.toDate().startOfDay();
    const QString s = v.toString().trimmed();
    QDateTime dt = QDateTime::fromString(s, kDateTimeIn);
    if (!dt.isValid()) dt = QDate::fromString(s, kDateIn).startOfDay();
    if (!dt.isValid()) dt = QDateTime::fromString(s, Qt::ISODate);
    if (!dt.isValid()) return std::nullopt;
    return dt;
}

std::optional<QTime> readTime(const QVariant &v) {
    if (v.metaType().id() == QMetaType::QTime) return v.toTime();
    // Text holding a full date and time gives its time part; a bare "hh:mm:ss" text only matches
    // at the last step.
    if (auto dt = readDateTime(v)) return dt->time();
    const QTime t = QTime::fromString(v.toString().trimmed(), kTimeIn);
    if (!t.isValid()) return std::nullopt;
    return t;
}

// A non-finite value is written as "0". Otherwise two decimals: 1234.5 gives "1234.50". With more
// than eight digits before the point, 123456789.0 is written in exponent form with seven decimals.
QString formatFloat(double v) {
    if (!std::isfinite(v)) return QStringLiteral("0");
    QString fixed = QString::number(v, 'f', 2);
    const qsizetype point = fixed.indexOf(QLatin1Char('.'));
    // The minus sign is not counted, so -12345678.5 still has eight digits and stays in fixed
    // form.
    const qsizetype intDigits = point - (fixed.startsWith(QLatin1Char('-')) ? 1 : 0);
    if (intDigits <= 8) return fixed;
    // Past eight digits before the point: eight significant digits in exponent form.
    return QString::number(v, 'E', 7);
}

// An empty text counts as null in every column except Text, where it is written as an empty field
// with its comma.
bool isNullValue(const QVariant &value, ColumnType type) {
    if (!value.isValid() || value.isNull()) return true;
    return type != ColumnType::Text && value.metaType().id() == QMetaType::QString &&
           value.toString().isEmpty();
}

} // namespace

std::optional<QString> formatValue(const QVariant &value, ColumnType type) {
    // These types write nothing, not even a comma, whatever the value.
    switch (type) {
    case ColumnType::Int16:
    case ColumnType::Boolean:
    case ColumnType::Blob:
    case ColumnType::Other:
        return std::nullopt;
    default:
        break;
    }
    if (isNullValue(value, type)) return std::nullopt;
    const QString zero = QStringLiteral("0");
    switch (type) {
    case ColumnType::Integer: {
        bool ok = false;
        // A text "3.7" fails toLongLong, is read as 3.7 and written as 3; "-3.7" gives -3, since
        // the cast cuts toward zero.
        qlonglong n = value.toLongLong(&ok);
        if (!ok) {
            // A float held in an integer column: its whole part.
            const double d = value.toDouble(&ok);
            // The bound keeps the cast within the range of qlonglong, whose maximum is about
            // 9.22e18; larger values, and values that do not convert, are written as "0".
            if (!ok || !std::isfinite(d) || std::abs(d) > 9.2e18) return zero;
            n = qlonglong(d);
        }
        return QString::number(n);
    }
    case ColumnType::Float: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        return ok ? formatFloat(d) : zero;
    }
    case ColumnType::Date: {
        const auto dt = readDateTime(value);
        return dt ? dt->date().toString(kDateOut) : zero;
    }
    case ColumnType::DateTime: {
        const auto dt = readDateTime(value);
        return dt ? dt->toString(kDateOut + QLatin1Char(' ') + kTimeOut) : zero;
    }
    case ColumnType::Time: {
        const auto t = readTime(value);
        return t ? t->toString(kTimeOut) : zero;
    }
    case ColumnType::Text:
        return value.toString();
    default:
        return std::nullopt;
    }
}

QString rowLine(int position, const QString &tag, const QList<ExportColumn> &columns,
                const QVariantList &row) {
    // Columns are 7 (Integer), true (Boolean) and "ab" (Text); position 3 and tag "assess" give
    // "3,assess,7,ab,". The Boolean leaves no empty field, and every line ends with a comma. A
    // short row reads its missing values as invalid, which omits them.
    QString line = QString::number(position) + QLatin1Char(',') + tag + QLatin1Char(',');
    for (qsizetype c = 0; c < columns.size(); ++c) {
        if (auto text = formatValue(c < row.size() ? row[c] : QVariant(), columns[c].type))
            line += *text + QLatin1Char(',');
    }
    return line;
}

QString regsLine(int position, const QList<ExportColumn> &columns, const QVariantList &row) {
    QString line = QString::number(position) + QStringLiteral(",regs,");
    // Columns after the eleventh are never written.
    const qsizetype n = std::min<qsizetype>(11, columns.size());
    for (qsizetype c = 0; c < n; ++c) {
        // No password, nor its hash, leaves the machine; its place stays.
        if (columns[c].name.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0) {
            // A comma alone keeps the places of the later fields, even where a null password would
            // otherwise leave nothing.
            line += QLatin1Char(',');
            continue;
        }
        if (auto text = formatValue(c < row.size() ? row[c] : QVariant(), columns[c].type))
            line += *text + QLatin1Char(',');
    }
    return line;
}

namespace {

// Appends one "faces" text: one line per trial, CR characters dropped, a final
// line break adding no line, lines ended by CR LF in the output.
void appendFaces(QByteArray &out, const QString &faces) {
    const QByteArray u = faces.toUtf8();
    const char *p = u.constData();
    // One trailing LF is dropped, together with any CRs after it. Take "x\r\n": the "\n" goes, and
    // the loop then drops the "\r", giving "x\r\n" once. "x\n\n" keeps one empty line.
    qsizetype end = u.size();
    while (end > 0 && p[end - 1] == '\r')
        --end;
    if (end > 0 && p[end - 1] == '\n') --end;
    // A text that is empty or only CRs adds nothing at all, not even a line break.
    const bool hasText = std::any_of(p, p + end, [](char c) { return c != '\r'; });
    if (!hasText) return;
    out.reserve(out.size() + end + end / 32 + 2);
    qsizetype start = 0;
    for (qsizetype i = 0; i < end; ++i) {
        // A CR cuts the chunk without adding a break; only an LF writes CR LF.
        if (p[i] != '\r' && p[i] != '\n') continue;
        out.append(p + start, i - start);
        if (p[i] == '\n') out.append("\r\n", 2);
        start = i + 1;
    }
    out.append(p + start, end - start);
    out.append("\r\n", 2);
}

} // namespace

// The registration lines must come last, because decipherLastLines looks for them at the end of
// the decoded text.
QByteArray buildInnerUtf8(const ExportData &data, uint16_t key) {
    QByteArray out;
    for (const QString &faces : data.faces)
        appendFaces(out, faces);
    const auto addLine = [&out](const QString &line) { out.append(line.toUtf8()).append("\r\n", 2); };
    const auto addTable = [&addLine](const ExportTable &table, const QString &tag) {
        for (qsizetype r = 0; r < table.rows.size(); ++r)
            addLine(rowLine(int(r + 1), tag, table.columns, table.rows[r]));
    };
    addTable(data.vidrate, QStringLiteral("assess"));
    addTable(data.summary, QStringLiteral("anssummary"));
    addTable(data.crtsummary, QStringLiteral("crtsummary"));
    addTable(data.dpsummary, QStringLiteral("dpsummary"));
    // "REGS" gets no break of its own: each registration line is preceded by CR LF, so the text
    // ends without a final break. With two or fewer registration rows it ends with "REGS". Written
    // rows keep their table position, starting at 3. EncryptStr yields only hexadecimal digits, so
    // toLatin1 loses nothing.
    out.append("REGS");
    // The first two rows are the staff accounts and stay on the machine.
    for (qsizetype r = 2; r < data.regs.rows.size(); ++r)
        out.append("\r\n", 2).append(
            EncryptStr(regsLine(int(r + 1), data.regs.columns, data.regs.rows[r]), key).toLatin1());
    return out;
}

QString buildInnerText(const ExportData &data, uint16_t key) {
    return QString::fromUtf8(buildInnerUtf8(data, key));
}

bool isSafeNamePart(const QString &text) {
    // A leading "-" would read as an option when the text is passed as an argument. ".." is
    // refused anywhere in the text, "a..b" included.
    if (text.isEmpty() || text.startsWith(QLatin1Char('-'))) return false;
    if (text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\')) ||
        text.contains(QLatin1String("..")))
        return false;
    for (const QChar ch : text) {
        if (ch.isSpace() || ch.category() == QChar::Other_Control || ch.category() == QChar::Other_Format)
            return false;
    }
    return true;
}

QString cdatFileName(const QString &sid, const QString &sida, const QDateTime &moment, int sequence) {
    // One of the two may be empty; both empty gives no name.
    if (sid.isEmpty() && sida.isEmpty()) return {};
    if ((!sid.isEmpty() && !isSafeNamePart(sid)) || (!sida.isEmpty() && !isSafeNamePart(sida))) return {};
    // Sequence 1 or less adds no suffix; sequence 3 adds "-3". With sid "123" and sida "AB",
    // sequence 2 gives "123AB_<moment>-2.cdat".
    const QString suffix = sequence > 1 ? QStringLiteral("-%1").arg(sequence) : QString();
    const QString name = sid + sida + QLatin1Char('_') +
                         moment.toString(QStringLiteral("dd-MM-yy_hh_mm_ss")) + suffix +
                         QStringLiteral(".cdat");
    // The two parts together must stay safe too (".", "." gives "..").
    return isSafeNamePart(name) ? name : QString();
}

namespace {
// Claims the first free name of the export in dir (free in every folder of alsoFreeIn
// as well) by creating it empty; an existing file is never opened for writing.
QString claimExportName(const QString &sid, const QString &sida, const QDateTime &moment, const QString &dir,
                        const QStringList &alsoFreeIn, QString *error) {
    // At most 10000 names are tried for one moment.
    constexpr int kMaxSequence = 10000;
    for (int sequence = 1; sequence <= kMaxSequence; ++sequence) {
        const QString name = cdatFileName(sid, sida, moment, sequence);
        // Only sid and sida can make the name empty, so this fails on the first attempt.
        if (name.isEmpty()) {
            *error =
                QStringLiteral("The participant code \"%1%2\" cannot be used in a file name.").arg(sid, sida);
            return {};
        }
        // A name present in any alsoFreeIn folder is skipped, even when it is free in dir.
        if (std::any_of(alsoFreeIn.begin(), alsoFreeIn.end(),
                        [&](const QString &other) { return QFileInfo::exists(QDir(other).filePath(name)); }))
            continue;
        QFile claim(QDir(dir).filePath(name));
        // NewOnly makes the open fail when the file exists, so an existing file is left untouched
        // and the next sequence is tried.
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return name;
        // A failure with no file present is a real write error, such as a missing folder or no
        // permission; trying further names would not help.
        if (!claim.exists()) {
            *error = QStringLiteral("Could not write %1: %2").arg(claim.fileName(), claim.errorString());
            return {};
        }
    }
    *error = QStringLiteral("No free name is left for an export made at %1.")
                 .arg(moment.toString(QStringLiteral("dd-MM-yy hh:mm:ss")));
    return {};
}
} // namespace

WrittenExport writeExportUtf8(const QByteArray &innerUtf8, const QString &sid, const QString &sida,
                              const QDateTime &moment, const QString &dir, const QStringList &alsoFreeIn) {
    WrittenExport result;
    result.fileName = claimExportName(sid, sida, moment, dir, alsoFreeIn, &result.error);
    if (result.fileName.isEmpty()) return result;
    const QString path = QDir(dir).filePath(result.fileName);
    QByteArray sealed, hex;
    try {
        // If sealing throws, the claimed empty file is removed, so no empty .cdat is left behind.
        sealed = seal(innerUtf8, exportPassphrase());
        hex = toHexLine(sealed);
    } catch (const std::exception &e) {
        QFile::remove(path);
        result.error =
            QStringLiteral("The export could not be enciphered: %1").arg(QString::fromUtf8(e.what()));
        return result;
    }
    // QSaveFile writes to a temporary file and commit replaces the claimed file, so the name never
    // holds a partial export.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(hex) != hex.size() || !out.commit()) {
        QFile::remove(path);
        result.error = QStringLiteral("Could not write %1: %2").arg(path, out.errorString());
        return result;
    }
    // The claimed empty file is replaced by the whole export at once.
    // Read back: the file holds exactly the digits written, and they open to the text.
    QString why;
    QFile in(path);
    // The file's bytes must equal the digits written. The container opened next is the one in
    // memory, which the first check shows to be the same as the file.
    if (!in.open(QIODevice::ReadOnly) || in.readAll() != hex)
        why = QStringLiteral("The export %1 read back differs from the file written.").arg(path);
    else if (const Opened back =
                 open(sealed, exportPassphrase(), std::max<int64_t>(maxPlainBytes(), innerUtf8.size()));
             !back.ok() || back.data != innerUtf8)
        why = QStringLiteral("The export %1 does not open to the data written: %2").arg(path, back.error);
    if (!why.isEmpty()) {
        // Any mismatch removes the file; path is set only for an export that passed both checks.
        QFile::remove(path);
        result.error = why;
        return result;
    }
    result.path = path;
    return result;
}

WrittenExport writeExport(const QString &innerText, const QString &sid, const QString &sida,
                          const QDateTime &moment, const QString &dir, const QStringList &alsoFreeIn) {
    return writeExportUtf8(innerText.toUtf8(), sid, sida, moment, dir, alsoFreeIn);
}

QString verifyExport(const QString &path, const QByteArray &innerUtf8) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("The export %1 could not be read back: %2").arg(path, in.errorString());
    const Opened back =
        decryptHex(in.readAll(), exportPassphrase(), std::max<int64_t>(maxPlainBytes(), innerUtf8.size()));
    if (!back.ok()) return QStringLiteral("The export %1 could not be read back: %2").arg(path, back.error);
    if (back.data != innerUtf8)
        return QStringLiteral("The export %1 read back differs from the data written.").arg(path);
    return {};
}

WrittenExport exportStudy(const ExportData &data, const QString &sid, const QString &sida,
                          const QDateTime &moment, const QString &dir, const QStringList &alsoFreeIn) {
    // Registration lines are enciphered from the key in the "export/linekey" setting.
    return writeExportUtf8(buildInnerUtf8(data, lineKey()), sid, sida, moment, dir, alsoFreeIn);
}

} // namespace vesk::cdat
