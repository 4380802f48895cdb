/*
 * Builds a demo study from plain-text sources. readSourceRecords parses records separated by
 * "[header]" lines, made of "key = value" lines, "<<END" blocks and "@file" inclusions.
 * createDemoStudy reads every source and checks it against the table schemas and the caller's
 * definition check before anything is created. It then fills EXP, VESK, regs, Veskpic2, veskmedia,
 * CRT and newq, adds media lessons to the second database and copies loose files. Pictures and
 * tones are generated, not read. On any failure after creation the study files are removed and the
 * first message is returned.
 */
#include "data/demostudy.h"

#include "app/kelpounit.h"
#include "data/database.h"
#include "data/dataset.h"
#include "data/schema.h"
#include "data/study.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <cmath>
#include <cstdint>
#include <functional>

namespace vesk::db {

// The first match wins, so a key given twice in one record reads as its first value here.
// setValue, however, writes every occurrence in turn, so the row keeps the last one.
QString SourceRecord::value(const QString &key) const {
    for (const SourceValue &v : values)
        if (v.key == key) return v.value;
    return {};
}

namespace {

QString where(const QString &file, int line) {
    return QStringLiteral("%1, line %2").arg(QDir::toNativeSeparators(file)).arg(line);
}

bool readText(const QString &path, QString &text, QString *error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error =
                QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    // Text is taken as UTF-8 and CR characters are dropped, so Windows line ends split like Unix
    // ones.
    text = QString::fromUtf8(f.readAll());
    text.remove(QLatin1Char('\r'));
    return true;
}

// Checks a value against its column and writes it into the current row.
bool checkValue(const Column &c, const SourceValue &v, const QString &file, QString *error) {
    auto fail = [&](const QString &why) {
        if (error) *error = QStringLiteral("%1: column \"%2\": %3").arg(where(file, v.line), c.name, why);
        return false;
    };
    // Numeric and date checks use the trimmed text, while the text-length check measures the value
    // as given.
    const QString t = v.value.trimmed();
    switch (c.type) {
    case ColumnType::AutoInc:
        return fail(QStringLiteral("is numbered by the database and cannot be given"));
    case ColumnType::Integer:
    case ColumnType::Short:
    case ColumnType::Boolean: {
        // An empty numeric value passes, and setValue writes it as an empty string.
        if (t.isEmpty()) return true;
        // The range the program reads the column with.
        const qlonglong lo = c.type == ColumnType::Integer ? INT32_MIN
                             : c.type == ColumnType::Short ? INT16_MIN
                                                           : 0;
        const qlonglong hi = c.type == ColumnType::Integer ? INT32_MAX
                             : c.type == ColumnType::Short ? INT16_MAX
                                                           : 1;
        bool ok = false;
        const qlonglong n = QLocale::c().toLongLong(t, &ok);
        if (ok && n >= lo && n <= hi) return true;
        return fail(QStringLiteral("\"%1\" is not a whole number from %2 to %3")
                        .arg(v.value, QString::number(lo), QString::number(hi)));
    }
    case ColumnType::Float: {
        if (t.isEmpty()) return true;
        bool ok = false;
        const double d = QLocale::c().toDouble(t, &ok);
        if (!ok) return fail(QStringLiteral("\"%1\" is not a number").arg(v.value));
        // Text that converts to a non-finite number is refused with its own message.
        return std::isfinite(d) ? true : fail(QStringLiteral("\"%1\" is not a finite number").arg(v.value));
    }
    case ColumnType::Text:
    case ColumnType::FixedText:
        // The limit counts UTF-16 code units of the untrimmed value; a size of 0 means no length
        // check.
        if (c.size > 0 && v.value.size() > c.size)
            return fail(
                QStringLiteral("\"%1\" is longer than %2 characters").arg(v.value, QString::number(c.size)));
        return true;
    case ColumnType::Date:
    case ColumnType::DateTime:
        // Besides empty text and the word "now", which setValue turns into the current time, only
        // text in the full pattern with two-digit fields and seconds passes.
        if (t.isEmpty() || t == QLatin1String("now") ||
            QDateTime::fromString(t, QStringLiteral("dd/MM/yyyy hh:mm:ss")).isValid())
            return true;
        return fail(QStringLiteral("\"%1\" is not a date \"dd/mm/yyyy hh:nn:ss\"").arg(v.value));
    case ColumnType::Picture:
    case ColumnType::Blob:
        return fail(QStringLiteral("pictures cannot be given as text"));
    case ColumnType::Memo:
        return true;
    }
    return true;
}

// Every key of every record must be a column of the table (apart from the
// keys the caller handles itself), with a value the column can hold.
bool checkRecords(const std::vector<SourceRecord> &records, const QString &table, const QStringList &ownKeys,
                  QString *error) {
    const TableSchema *schema = tableSchema(table);
    for (const SourceRecord &r : records)
        for (const SourceValue &v : r.values) {
            // Keys the caller writes itself, such as the participant's password, are skipped and
            // need no column.
            if (ownKeys.contains(v.key)) continue;
            const Column *column = nullptr;
            for (const Column &c : schema->columns)
                if (c.name == v.key) column = &c;
            if (!column) {
                if (error)
                    *error = QStringLiteral("%1: the table \"%2\" has no column \"%3\"")
                                 .arg(where(r.file, v.line), table, v.key);
                return false;
            }
            if (!checkValue(*column, v, r.file, error)) return false;
        }
    return true;
}

// Memo values keep their spacing, so "<<" block text keeps its indentation. Other columns store
// trimmed text and leave the conversion to the field.
void setValue(Dataset &t, const SourceValue &v) {
    Field &f = t.fieldByName(v.key);
    if ((f.type() == ColumnType::Date || f.type() == ColumnType::DateTime) &&
        v.value.trimmed() == QLatin1String("now"))
        f.setDateTime(QDateTime::currentDateTime());
    else if (f.type() == ColumnType::Memo)
        f.setString(v.value);
    else
        f.setString(v.value.trimmed());
}

// A value made only of blanks counts as missing.
bool require(const SourceRecord &r, const QString &key, QString *error) {
    if (!r.value(key).trimmed().isEmpty()) return true;
    if (error) *error = QStringLiteral("%1: the record has no \"%2\"").arg(where(r.file, r.line), key);
    return false;
}

// Values are compared trimmed and case-sensitively. A record without the key counts as the empty
// value, so two such records clash.
bool unique(const std::vector<SourceRecord> &records, const QString &key, QString *error) {
    QSet<QString> seen;
    for (const SourceRecord &r : records) {
        const QString v = r.value(key).trimmed();
        if (seen.contains(v)) {
            if (error)
                *error = QStringLiteral("%1: \"%2\" %3 is given twice").arg(where(r.file, r.line), key, v);
            return false;
        }
        seen.insert(v);
    }
    return true;
}

// ---------------------------------------------------------------- pictures

QColor pictureColour(const SourceRecord &r, const QColor &fallback) {
    // Colour names and "#rrggbb" forms are accepted; an absent or invalid colour falls back to the
    // kind's default.
    const QColor c = QColor::fromString(r.value(QStringLiteral("colour")).trimmed());
    return c.isValid() ? c : fallback;
}

// A drawn face: the mood sets brows and mouth.
QImage drawFace(const QString &mood, const QColor &skin) {
    QImage img(201, 161, QImage::Format_RGB32);
    img.fill(QColor(235, 235, 235));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(skin);
    p.drawEllipse(QRectF(50, 10, 101, 141));
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(80, 65), 6, 6);
    p.drawEllipse(QPointF(121, 65), 6, 6);
    p.setPen(QPen(Qt::black, 4));
    p.setBrush(Qt::NoBrush);
    QPainterPath mouth;
    mouth.moveTo(75, 115);
    // Any mood other than "angry" or "happy" draws the neutral face; checkPictures lets only the
    // three known moods through.
    if (mood == QLatin1String("angry")) {
        p.drawLine(QPointF(68, 45), QPointF(92, 55));
        p.drawLine(QPointF(133, 45), QPointF(109, 55));
        // A control point at y 95, above the mouth corners, bends the mouth into a frown; at 138,
        // below them, it makes a smile.
        mouth.quadTo(100, 95, 126, 115);
    } else if (mood == QLatin1String("happy")) {
        p.drawLine(QPointF(68, 50), QPointF(92, 46));
        p.drawLine(QPointF(133, 50), QPointF(109, 46));
        mouth.quadTo(100, 138, 126, 115);
    } else {
        p.drawLine(QPointF(68, 50), QPointF(92, 50));
        p.drawLine(QPointF(133, 50), QPointF(109, 50));
        mouth.lineTo(126, 115);
    }
    p.drawPath(mouth);
    return img;
}

// A plain panel with a large caption.
QImage drawPattern(const QString &text, const QColor &colour) {
    QImage img(201, 161, QImage::Format_RGB32);
    img.fill(colour);
    QPainter p(&img);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(60);
    f.setBold(true);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, text);
    return img;
}

bool checkPictures(const std::vector<SourceRecord> &records, QString *error) {
    for (const SourceRecord &r : records) {
        if (!require(r, QStringLiteral("fname"), error)) return false;
        const QString kind = r.value(QStringLiteral("kind")).trimmed();
        const QString mood = r.value(QStringLiteral("mood")).trimmed();
        QString why;
        // fname may have at most 10 trimmed characters. A pattern needs no mood and no text, and
        // an empty text draws a bare panel.
        if (r.value(QStringLiteral("fname")).trimmed().size() > 10)
            why = QStringLiteral("fname is longer than 10 characters");
        else if (kind != QLatin1String("face") && kind != QLatin1String("pattern"))
            why = QStringLiteral("kind must be \"face\" or \"pattern\"");
        else if (kind == QLatin1String("face") && !QStringList{"angry", "happy", "neutral"}.contains(mood))
            why = QStringLiteral("mood must be \"angry\", \"happy\" or \"neutral\"");
        if (!why.isEmpty()) {
            if (error) *error = QStringLiteral("%1: %2").arg(where(r.file, r.line), why);
            return false;
        }
    }
    return unique(records, QStringLiteral("fname"), error);
}

bool storePicture(Dataset &pics, const SourceRecord &r, QString *error) {
    const QString fname = r.value(QStringLiteral("fname")).trimmed();
    const QImage img =
        r.value(QStringLiteral("kind")).trimmed() == QLatin1String("face")
            ? drawFace(r.value(QStringLiteral("mood")).trimmed(), pictureColour(r, QColor(240, 205, 170)))
            : drawPattern(r.value(QStringLiteral("text")).trimmed(), pictureColour(r, QColor(60, 90, 150)));
    // The generated image is saved as JPEG at quality 90 into memory, so its bytes can go into the
    // Picture column.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, "JPG", 90)) {
        if (error) *error = QStringLiteral("%1: the picture could not be made").arg(where(r.file, r.line));
        return false;
    }
    // The row is only appended and filled here; the caller posts it and reports a failed post with
    // the source file.
    pics.append();
    pics.fieldByName(QStringLiteral("fname")).setString(fname);
    pics.fieldByName(QStringLiteral("Picture")).setBytes(jpeg);
    // Filename is derived from fname, so "a1" is stored as "a1.jpg".
    pics.fieldByName(QStringLiteral("Filename")).setString(fname + QStringLiteral(".jpg"));
    pics.fieldByName(QStringLiteral("Description")).setString(r.value(QStringLiteral("description")));
    return true;
}

// ---------------------------------------------------------------- sounds

// A pure tone as the bytes of a WAV file, from the program's own tone routine.
QByteArray toneWav(double hz, double ms, double volume) {
    // The header and data below are built from Samples and fmt as they stand after the tone
    // routine has run.
    CreatePureSineTone(hz, ms, volume);
    // Writes the low byte first, so 16 written in 4 bytes becomes 10 00 00 00.
    const auto le = [](QByteArray &out, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // data is the byte count of the data chunk. The RIFF size, 36 + data, counts everything after
    // the first 8 bytes of the 44-byte header.
    const uint32_t data = static_cast<uint32_t>(Samples.size()) * fmt.nBlockAlign;
    QByteArray w("RIFF");
    le(w, 36 + data, 4);
    w += "WAVEfmt ";
    le(w, 16, 4);
    le(w, fmt.wFormatTag, 2);
    le(w, fmt.nChannels, 2);
    le(w, fmt.nSamplesPerSec, 4);
    le(w, fmt.nAvgBytesPerSec, 4);
    le(w, fmt.nBlockAlign, 2);
    le(w, fmt.wBitsPerSample, 2);
    w += "data";
    le(w, data, 4);
    // Each sample goes out as four little-endian bytes.
    for (int32_t sample : Samples)
        le(w, static_cast<uint32_t>(sample), 4);
    return w;
}

bool checkSounds(const std::vector<SourceRecord> &records, QString *error) {
    for (const SourceRecord &r : records) {
        for (const char *key : {"filename", "frequency", "duration"})
            if (!require(r, QLatin1String(key), error)) return false;
        bool hzOk = false, msOk = false, volOk = true;
        const double hz = r.value(QStringLiteral("frequency")).toDouble(&hzOk);
        const double ms = r.value(QStringLiteral("duration")).toDouble(&msOk);
        const QString volText = r.value(QStringLiteral("volume")).trimmed();
        // A blank volume means 0.5, and storeSound uses the same default when it builds the tone.
        const double vol = volText.isEmpty() ? 0.5 : volText.toDouble(&volOk);
        // Each limit excludes zero and includes its top value: 20000 Hz, 10000 ms and a volume of
        // 1 pass, while 0 fails.
        if (!hzOk || hz <= 0 || hz > 20000 || !msOk || ms <= 0 || ms > 10000 || !volOk || vol <= 0 ||
            vol > 1 || r.value(QStringLiteral("filename")).trimmed().size() > 30) {
            if (error)
                *error =
                    QStringLiteral("%1: a sound needs a filename of at most 30 characters, a frequency "
                                   "(Hz, up to 20000), a duration (ms, up to 10000) and a volume from 0 to 1")
                        .arg(where(r.file, r.line));
            return false;
        }
    }
    return true;
}

void storeSound(Dataset &media, const SourceRecord &r) {
    const QString volume = r.value(QStringLiteral("volume")).trimmed();
    media.append();
    media.fieldByName(QStringLiteral("type")).setInteger(1);
    media.fieldByName(QStringLiteral("media"))
        .setBytes(toneWav(r.value(QStringLiteral("frequency")).toDouble(),
                          r.value(QStringLiteral("duration")).toDouble(),
                          volume.isEmpty() ? 0.5 : volume.toDouble()));
    media.fieldByName(QStringLiteral("filename")).setString(r.value(QStringLiteral("filename")).trimmed());
    // The filename was checked to be at most 30 characters; the description is simply cut to 30.
    media.fieldByName(QStringLiteral("Description"))
        .setString(r.value(QStringLiteral("description")).left(30));
}

// ---------------------------------------------------------------- participants

// The values a registration gives a new participant, before the source's own.
void registrationDefaults(Dataset &regs) {
    static const QRegularExpression slotCount(QStringLiteral("^s\\d+t\\d+N$"));
    for (const Column &c : regs.columns()) {
        const QString &n = c.name;
        // Zero goes into slot counts named like "s2t3N", every "studyord" column, every "t"
        // followed by a number of 2 or more, and the listed flags. "tdate" gives 0 from toInt, so
        // it is not zeroed.
        if (slotCount.match(n).hasMatch() || n.startsWith(QLatin1String("studyord")) ||
            (n.size() > 1 && n[0] == QLatin1Char('t') && n.mid(1).toInt() >= 2) ||
            QStringList{"update", "userwhere", "wmhave", "imphave", "dphave", "assessord"}.contains(n))
            regs.fieldByName(n).setInteger(0);
    }
    regs.fieldByName(QStringLiteral("t1")).setInteger(1);
    regs.fieldByName(QStringLiteral("tdate")).setDateTime(QDateTime::currentDateTime());
    regs.fieldByName(QStringLiteral("veskver")).setString(QStringLiteral("15.56"));
}

// Removes both study files together with their "-wal" and "-shm" companions; files that are absent
// are simply not removed.
void removeStudyFiles(const QString &dir) {
    for (const char *name : {kMainFile, kMediaFile})
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(QDir(dir).filePath(QLatin1String(name) + suffix));
}

} // namespace

namespace {

// "@file": a regular file inside the sources' folder (root), relative to the
// source file's folder, no larger than kMaxIncludedBytes. Links are followed and
// the target checked, so nothing outside the sources (nor a device or pipe that
// never ends) is read.
bool readIncludedFile(const QString &name, const QString &sourcePath, const QString &root, QString &text,
                      QString *error) {
    const auto fail = [&](const QString &why) {
        if (error) *error = QStringLiteral("\"@%1\" %2").arg(name, why);
        return false;
    };
    // Without a root, the source file's own folder is the boundary. Canonical paths resolve links
    // and "..", so "../x", or a link that points out of the folder, is caught by the prefix test.
    const QString top =
        QFileInfo(root.isEmpty() ? QFileInfo(sourcePath).absolutePath() : root).canonicalFilePath();
    const QFileInfo file(QFileInfo(sourcePath).dir().filePath(name));
    const QString real = file.canonicalFilePath(); // empty when it does not exist
    if (real.isEmpty()) return fail(QStringLiteral("does not exist"));
    // The trailing slash keeps a sibling such as "demo2" from passing as inside "demo". The root
    // itself also fails this test.
    if (top.isEmpty() || !real.startsWith(top + QLatin1Char('/')))
        return fail(QStringLiteral("is outside the sources' folder %1").arg(QDir::toNativeSeparators(top)));
    const QFileInfo target(real);
    if (!target.isFile()) return fail(QStringLiteral("is not a regular file"));
    if (target.size() > kMaxIncludedBytes)
        return fail(QStringLiteral("is larger than %1 MB").arg(kMaxIncludedBytes / (1024 * 1024)));
    QFile f(real);
    if (!f.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot be read: %1").arg(f.errorString()));
    const QByteArray bytes = f.read(kMaxIncludedBytes + 1); // a file that grew meanwhile is still bounded
    if (bytes.size() > kMaxIncludedBytes)
        return fail(QStringLiteral("is larger than %1 MB").arg(kMaxIncludedBytes / (1024 * 1024)));
    text = QString::fromUtf8(bytes);
    text.remove(QLatin1Char('\r'));
    return true;
}

} // namespace

bool readSourceRecords(const QString &path, std::vector<SourceRecord> &records, QString *error,
                       const QString &root) {
    QString text;
    if (!readText(path, text, error)) return false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    static const QRegularExpression header(QStringLiteral("^\\[[^\\]]*\\]$"));
    // A key is an identifier. "\\s?" takes at most one blank after "=", and the value is trimmed
    // again below, so "key =  5" gives "5".
    static const QRegularExpression keyValue(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\s*=\\s?(.*)$"));
    SourceRecord current;
    current.file = path;
    current.line = 1;
    // A header with no values after it adds no record, so "[a]" directly followed by "[b]" yields
    // at most one record.
    auto flush = [&] {
        if (!current.values.empty()) records.push_back(current);
        current.values.clear();
    };
    for (int i = 0; i < lines.size(); ++i) {
        const QString raw = lines[i];
        const QString line = raw.trimmed();
        const int lineNo = i + 1;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (header.match(line).hasMatch()) {
            flush();
            current.line = lineNo;
            continue;
        }
        const auto m = keyValue.match(line);
        if (!m.hasMatch()) {
            if (error) *error = QStringLiteral("%1: expected \"column = value\"").arg(where(path, lineNo));
            return false;
        }
        SourceValue v{m.captured(1), m.captured(2).trimmed(), lineNo};
        // A "<<END" value takes the raw lines up to a line that trims to "END" and joins them with
        // newlines, "#" and blank lines included. An empty marker or a missing closing line is an
        // error.
        if (v.value.startsWith(QLatin1String("<<"))) {
            const QString end = v.value.mid(2).trimmed();
            QStringList body;
            int j = i + 1;
            while (j < lines.size() && lines[j].trimmed() != end)
                body << lines[j++];
            if (end.isEmpty() || j >= lines.size()) {
                if (error)
                    *error = QStringLiteral("%1: no closing line \"%2\"").arg(where(path, lineNo), end);
                return false;
            }
            v.value = body.join(QLatin1Char('\n'));
            // i jumps to the closing line, which the loop increment then steps past.
            i = j;
        } else if (v.value.startsWith(QLatin1Char('@'))) {
            // The included text replaces the value. Its error gets this file and line as a prefix,
            // and the old error string is passed in as the argument.
            if (!readIncludedFile(v.value.mid(1).trimmed(), path, root, v.value, error)) {
                if (error) *error = QStringLiteral("%1: %2").arg(where(path, lineNo), *error);
                return false;
            }
            if (v.value.endsWith(QLatin1Char('\n'))) v.value.chop(1); // no empty last trial
        }
        current.values.push_back(v);
    }
    flush();
    return true;
}

QString demoSourceFolder() {
    const QString env = qEnvironmentVariable("VESK_DEMO_SOURCES");
    // When the variable is set it decides alone: a path that is not a directory gives an empty
    // result, with no fallback to the candidates.
    if (!env.isEmpty()) return QFileInfo(env).isDir() ? env : QString();
    const QDir app(QCoreApplication::applicationDirPath());
    // Candidates are tried in order and the first existing folder wins.
    for (const QString &candidate :
         {app.filePath(QStringLiteral("assets/demo")), app.filePath(QStringLiteral("../assets/demo")),
          app.filePath(QStringLiteral("../share/vesk/demo"))}) // beside the program, or installed
        if (QFileInfo(candidate).isDir()) return QDir::cleanPath(candidate);
    return {};
}

// Media lessons ("zuos.txt"): tables of the second database copied from its
// template "temp", one row each with the lesson text and the video file's bytes.
bool storeMediaLessons(const QString &dir, const QDir &src, const std::vector<SourceRecord> &zuos,
                       QString *error) {
    // With no lessons the second database is never opened.
    if (zuos.empty()) return true;
    Database zuodb;
    zuodb.setFileName(QDir(dir).filePath(QLatin1String(kMediaFile)));
    zuodb.setPassword(databasePassword());
    if (!zuodb.connect()) {
        if (error) *error = zuodb.lastError();
        return false;
    }
    // Lesson names become table names, so only a letter followed by up to 24 letters, digits or
    // underscores is accepted, and never an existing table.
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,24}$"));
    for (const SourceRecord &r : zuos) {
        const QString name = r.value(QStringLiteral("name")).trimmed();
        // The video path is relative to the sources folder, and the whole file is read into the
        // infob column.
        QFile video(src.filePath(r.value(QStringLiteral("video")).trimmed()));
        QString why;
        if (!shape.match(name).hasMatch() || zuodb.tableExists(name))
            why = QStringLiteral("\"%1\" is not a free lesson name").arg(name);
        else if (!video.open(QIODevice::ReadOnly))
            why = QStringLiteral("%1: %2").arg(video.fileName(), video.errorString());
        else if (!zuodb.copyTableStructure(QStringLiteral("temp"), name))
            why = zuodb.lastError();
        Dataset t;
        if (why.isEmpty()) {
            t.setDatabase(&zuodb);
            t.setTableName(name);
            if (t.open() && t.append()) {
                t.fieldByName(QStringLiteral("info")).setString(r.value(QStringLiteral("info")));
                t.fieldByName(QStringLiteral("infob")).setBytes(video.readAll());
            }
            if (!t.post()) why = t.lastError();
            t.close();
        }
        if (!why.isEmpty()) {
            if (error) *error = QStringLiteral("%1: %2").arg(where(r.file, r.line), why);
            return false;
        }
    }
    return true;
}

bool createDemoStudy(const QString &dir, const QString &sourceFolder, QString *error,
                     const DefinitionCheck &checkDefinition) {
    const QDir src(sourceFolder);
    if (sourceFolder.isEmpty() || !src.exists()) {
        if (error)
            *error = sourceFolder.isEmpty()
                         ? QStringLiteral("The demo sources (assets/demo) were not found beside the program; "
                                          "name their folder with VESK_DEMO_SOURCES.")
                         : QStringLiteral("The demo sources folder %1 does not exist.").arg(sourceFolder);
        return false;
    }

    // 1. Read and check every source before anything is written.
    std::vector<SourceRecord> defaults, definitions, lessons, participants, pictures, sounds, sentences, zuos,
        questions;
    // defaults.def gets no root, so its inclusions stay within its own folder. Definition files
    // pass src.path(), so they may include files from anywhere under the sources, not just from
    // "definitions".
    if (!readSourceRecords(src.filePath(QStringLiteral("defaults.def")), defaults, error)) return false;
    // Definitions are taken in file-name order, which is also the order their EXP rows are
    // appended.
    const QStringList defFiles = QDir(src.filePath(QStringLiteral("definitions")))
                                     .entryList({QStringLiteral("*.def")}, QDir::Files, QDir::Name);
    for (const QString &f : defFiles) {
        std::vector<SourceRecord> one;
        if (!readSourceRecords(src.filePath(QStringLiteral("definitions/") + f), one, error, src.path()))
            return false;
        // Each .def file must hold exactly one record, and that record must have a name.
        if (one.size() != 1) {
            if (error) *error = QStringLiteral("%1 must hold exactly one definition.").arg(f);
            return false;
        }
        if (!require(one.front(), QStringLiteral("name"), error)) return false;
        definitions.push_back(one.front());
    }
    // lessons.txt, participants.txt and pictures.txt are required; a missing one fails in
    // readText.
    for (const auto &[file, list] :
         {std::pair{"lessons.txt", &lessons}, std::pair{"participants.txt", &participants},
          std::pair{"pictures.txt", &pictures}})
        if (!readSourceRecords(src.filePath(QLatin1String(file)), *list, error)) return false;
    // Sounds are optional: a source folder without "sounds.txt" stores none.
    if (src.exists(QStringLiteral("sounds.txt")) &&
        !readSourceRecords(src.filePath(QStringLiteral("sounds.txt")), sounds, error))
        return false;
    // Sentences of the interpretation training ("CRT" rows), when the sources have them.
    if (src.exists(QStringLiteral("sentences.txt")) &&
        !readSourceRecords(src.filePath(QStringLiteral("sentences.txt")), sentences, error))
        return false;
    // Media lessons with their videos, when the sources have them.
    if (src.exists(QStringLiteral("zuos.txt")) &&
        !readSourceRecords(src.filePath(QStringLiteral("zuos.txt")), zuos, error))
        return false;
    // The assessment page's question bank ("newq" rows, in bank order), when the sources have one.
    if (src.exists(QStringLiteral("questions.txt")) &&
        !readSourceRecords(src.filePath(QStringLiteral("questions.txt")), questions, error))
        return false;
    for (const SourceRecord &p : participants)
        for (const char *key : {"username", "password", "sid", "sida"})
            if (!require(p, QLatin1String(key), error)) return false;
    for (const SourceRecord &l : lessons)
        if (!require(l, QStringLiteral("sid"), error)) return false;
    // The participants' password is exempt from the schema check because fill skips it and it is
    // written hashed.
    if (!checkRecords(defaults, QStringLiteral("EXP"), {}, error) ||
        !checkRecords(definitions, QStringLiteral("EXP"), {}, error) ||
        !checkRecords(lessons, QStringLiteral("VESK"), {}, error) ||
        !checkRecords(participants, QStringLiteral("regs"), {QStringLiteral("password")}, error) ||
        !checkRecords(sentences, QStringLiteral("CRT"), {}, error) ||
        !checkRecords(questions, QStringLiteral("newq"), {}, error) ||
        !unique(definitions, QStringLiteral("name"), error) ||
        !unique(participants, QStringLiteral("username"), error) ||
        !unique(lessons, QStringLiteral("sid"), error) || !checkPictures(pictures, error) ||
        !checkSounds(sounds, error))
        return false;
    // Each definition as its task reads it: the defaults, then its own values.
    if (checkDefinition) {
        for (const SourceRecord &d : definitions) {
            QHash<QString, QString> columns;
            // The defaults go in first and the definition's own values after them, under
            // lower-case keys. A key set by both ends with the definition's value, in the same
            // order fill writes the EXP row.
            for (const std::vector<SourceRecord> *layer : {&defaults, &definitions})
                for (const SourceRecord &r : *layer)
                    if (layer == &defaults || &r == &d)
                        for (const SourceValue &v : r.values)
                            columns.insert(v.key.toLower(), v.value);
            const QString problem = checkDefinition(d.value(QStringLiteral("name")).trimmed(), columns);
            if (!problem.isEmpty()) {
                if (error) *error = QStringLiteral("%1: %2").arg(where(d.file, d.line), problem);
                return false;
            }
        }
    }

    // 2. The study, then its rows. Database messages become the returned error
    // instead of message boxes.
    if (!createStudy(dir, error)) return false;
    // A captureless lambda writes database messages into this static string. Only the latest is
    // kept, and it is used only when no step sets error.
    static QString reported;
    reported.clear();
    // The previous reporter is restored only after the media lessons, so their messages are
    // captured as well.
    const ErrorReporter previous = setErrorReporter([](const QString &m) { reported = m; });
    bool ok = false;
    {
        // The datasets are declared after db, so at the end of this scope they are destroyed
        // before it. The main database is closed before the media database is opened.
        Database db;
        db.setFileName(QDir(dir).filePath(QLatin1String(kMainFile)));
        db.setPassword(databasePassword());
        auto table = [&](const char *name) {
            auto t = std::make_unique<Dataset>();
            t->setDatabase(&db);
            t->setTableName(QLatin1String(name));
            return t;
        };
        auto exp = table("EXP"), vesk = table("VESK"), regs = table("regs"), pics = table("Veskpic2"),
             media = table("veskmedia"), crt = table("CRT"), newq = table("newq");
        auto failed = [&](Dataset &t, const QString &what) {
            if (error) *error = QStringLiteral("%1: %2").arg(what, t.lastError());
            return false;
        };
        // Appends one row, lets before set its values first, then writes each layer in order so
        // later layers overwrite earlier ones. It skips any password key and posts the row.
        auto fill = [&](Dataset &t, const std::vector<const SourceRecord *> &layers, const QString &what,
                        const std::function<void()> &before = {}) {
            if (!t.append()) return failed(t, what);
            if (before) before();
            for (const SourceRecord *r : layers)
                for (const SourceValue &v : r->values)
                    if (v.key != QLatin1String("password")) setValue(t, v);
            // A good post yields true; otherwise failed records the error and yields false.
            return t.post() || failed(t, what);
        };
        ok = db.connect();
        if (!ok && error) *error = db.lastError();
        for (auto *t : {exp.get(), vesk.get(), regs.get(), pics.get(), media.get(), crt.get(), newq.get()})
            if (ok && !t->open()) ok = failed(*t, t->tableName());
        for (const SourceRecord &d : definitions) {
            std::vector<const SourceRecord *> layers;
            for (const SourceRecord &x : defaults)
                layers.push_back(&x);
            // The defaults come first in the list, so a definition's own value overwrites the
            // shared one.
            layers.push_back(&d);
            if (ok) ok = fill(*exp, layers, d.file);
        }
        for (const SourceRecord &l : lessons)
            if (ok) ok = fill(*vesk, {&l}, l.file);
        for (const SourceRecord &r : sentences)
            if (ok) ok = fill(*crt, {&r}, r.file);
        for (const SourceRecord &r : questions)
            if (ok) ok = fill(*newq, {&r}, r.file);
        for (const SourceRecord &p : participants) {
            const QString user = p.value(QStringLiteral("username")).trimmed();
            // A user name already present in the new regs table is refused as taken.
            if (ok && regs->locate(QStringLiteral("username"), user)) {
                if (error)
                    *error =
                        QStringLiteral("%1: the user name \"%2\" is taken").arg(where(p.file, p.line), user);
                ok = false;
            }
            if (ok)
                ok = fill(*regs, {&p}, p.file, [&] {
                    registrationDefaults(*regs);
                    regs->fieldByName(QStringLiteral("password"))
                        .setString(hashPassword(p.value(QStringLiteral("password"))));
                });
        }
        for (const SourceRecord &r : pictures) {
            if (ok) ok = storePicture(*pics, r, error);
            if (ok && !pics->post()) ok = failed(*pics, r.file);
        }
        for (const SourceRecord &r : sounds) {
            // storeSound reports nothing itself, so a failure shows only at the post.
            if (ok) storeSound(*media, r);
            if (ok && !media->post()) ok = failed(*media, r.file);
        }
        for (auto *t : {exp.get(), vesk.get(), regs.get(), pics.get(), media.get(), crt.get(), newq.get()})
            t->close();
        db.disconnect();
    }
    // The media lessons use their own connection, opened after the main database has been
    // disconnected.
    if (ok) ok = storeMediaLessons(dir, src, zuos, error);
    setErrorReporter(previous);
    // Files some tasks read from the program folder (lists, instructions, videos).
    const QDir files(src.filePath(QStringLiteral("files")));
    // Files already in the study folder are kept, not overwritten, and only plain files directly
    // inside "files" are copied.
    for (const QString &f : files.entryList(QDir::Files, QDir::Name))
        if (ok && !QFile::exists(QDir(dir).filePath(f)) &&
            !QFile::copy(files.filePath(f), QDir(dir).filePath(f))) {
            if (error) *error = QStringLiteral("files/%1 could not be copied to %2").arg(f, dir);
            ok = false;
        }
    if (!ok) {
        // The reporter's message is used only when no step has set error. On failure both study
        // files are deleted.
        if (error && error->isEmpty()) *error = reported;
        removeStudyFiles(dir);
    }
    return ok;
}

} // namespace vesk::db
