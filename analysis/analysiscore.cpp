/*
 * Holds the data type table, the file discovery helpers and AnalysisCore, which reads data files,
 * routes their lines into per-kind texts and per-task summaries, and writes them as .csv files. A
 * plain or decrypted file is streamed in blocks, and an enciphered one is read whole through the
 * export decoder; either way parseLines splits the text and hands each line to addLine. beginFile
 * and endFile bracket each file, so the faces, words and attention summarizers start and finish
 * per file. Once a large text reaches kFlushLines lines, all texts go to disk under one stamp, and
 * save later appends to those files or writes new ones under a fresh unique stamp. rawExport,
 * testCdats, oldDotProbe and mobileText read files outside this routing.
 */
#include "analysis/analysiscore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTime>
#include <algorithm>

namespace vesk::analysis {

// Each entry gives the type, the name shown, the extension searched for and a file filter text.
const std::array<DataTypeInfo, kDataTypeCount> &dataTypes() {
    static const std::array<DataTypeInfo, kDataTypeCount> table{{
        {DataType::ANS, "ANS", "cdat", "ANS file  (*.cdat)"},
        {DataType::ANT, "ANT", "ant", "ANT files  (*.ant)"},
        {DataType::Tot, "tot", "tot", "Dot probe files (*.tot)"},
        {DataType::Txt, "txt (decrypted files)", "txt", "Total decrypted files  (*.txt)"},
        {DataType::Out, "out", "out", "Output files  (*.out)"},
        {DataType::CdatDp, "cdat-Dp", "cdat", "cdat files  (*.cdat)"},
        {DataType::CdatImgLet, "cdat-ImgLet", "cdat", "cdat files  (*.cdat)"},
        {DataType::CgmmRaw, "cgmm(mobile raw)", "cgmm", "Mobile data file  (*.cgmm)"},
        {DataType::CgmmClean, "cgmm(mobile clean)", "cgmm", "Mobile data file  (*.cgmm)"},
        {DataType::Cgm2, "evesk(cgm2)", "cgm2", "Exported Mobile data file  (*.cgm2)"},
        {DataType::Tolvik, "Tolvik", "cdat", "cdat files  (*.cdat)"},
        {DataType::CdatGAD, "cdat-GAD", "cdat", "cdat files  (*.cdat)"},
        {DataType::RawExport, "Raw export", "cdat", "cdat files  (*.cdat)"},
        {DataType::TestCdats, "Test cdats", "cdat", "cdat files  (*.cdat)"},
    }};
    return table;
}

bool isRouted(DataType t) {
    return t == DataType::ANS || t == DataType::Txt || t == DataType::Tolvik || t == DataType::CdatGAD;
}

// Every type with the "cdat" extension counts as enciphered, RawExport and TestCdats included;
// readFile decodes these unless the decrypted option is set.
bool isEnciphered(DataType t) {
    return QLatin1String(dataTypeInfo(t).extension) == QLatin1String("cdat");
}

// ---- file discovery ----

namespace {
// Folders are tracked by canonical path: one that no longer resolves (empty path) or was already
// walked is skipped, so no folder is listed twice. Files are deduplicated by canonical path too,
// but out keeps the path as found. Entries come sorted by name and include hidden and system
// files. The suffix after the last dot is compared without regard to case, so "A.CDAT" matches
// "cdat".
void walk(const QString &folder, const QString &suffix, QStringList &out, QSet<QString> &seenDirs,
          QSet<QString> &seenFiles, QStringList *links) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || seenDirs.contains(canonical)) return;
    seenDirs.insert(canonical);
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &e : entries) {
        if (e.isSymLink()) { // links could loop or list a file twice: skipped, and said so
            if (links) *links << e.filePath();
            continue;
        }
        if (e.isDir()) {
            walk(e.filePath(), suffix, out, seenDirs, seenFiles, links);
        } else if (e.isFile() && e.suffix().compare(suffix, Qt::CaseInsensitive) == 0) {
            const QString path = e.canonicalFilePath();
            if (!seenFiles.contains(path)) {
                seenFiles.insert(path);
                out << e.filePath();
            }
        }
    }
}
} // namespace

QStringList findDataFiles(const QString &folder, const QString &extension, QStringList *skippedLinks) {
    QStringList out;
    QSet<QString> dirs, files;
    // A path that is not a folder gives an empty list; skippedLinks may be null, in which case
    // skipped links are not reported.
    if (QFileInfo(folder).isDir()) walk(folder, extension, out, dirs, files, skippedLinks);
    return out;
}

// The participant code is the file name up to its first underscore, and a name without one is its
// own code; for example, "P12_day3.cdat" gives "P12". The largest file of each code wins, the
// first one seen on a tie. The output follows the order in which the codes first appear.
QStringList largestPerParticipant(const QStringList &files) {
    QStringList codes;
    QHash<QString, std::pair<QString, qint64>> best;
    for (const QString &path : files) {
        const QFileInfo info(path);
        const QString code = info.fileName().section(QLatin1Char('_'), 0, 0);
        auto it = best.find(code);
        if (it == best.end()) {
            codes << code;
            best.insert(code, {path, info.size()});
        } else if (info.size() > it->second) {
            *it = {path, info.size()};
        }
    }
    QStringList out;
    for (const QString &code : codes)
        out << best.value(code).first;
    return out;
}

// Splits on LF and drops one CR before it; a final LF gives no empty last line, and empty text
// gives an empty list. For example, "a\r\n\r\nb" gives "a", "" and "b". The views point into text,
// which must outlive them.
QList<QStringView> splitLines(QStringView text) {
    QList<QStringView> lines;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype at = text.indexOf(u'\n', from);
        const qsizetype next = at < 0 ? text.size() : at + 1;
        if (at < 0) at = text.size();
        qsizetype end = at;
        if (end > from && text[end - 1] == u'\r') --end;
        lines << text.mid(from, end - from);
        from = next;
    }
    return lines;
}

// ---- the core ----

AnalysisCore::AnalysisCore(AnalysisOptions options)
    : options_(std::move(options)), decoder_(exportDecoder()) {
    // clear is called here to lay down the header lines of the texts and summaries.
    clear();
}

// keepMemory empties the texts but keeps their capacity. After the reset, the Assess text gets its
// header line back, and each summary restarts with just its header.
void AnalysisCore::clearTexts(bool keepMemory) {
    for (auto &t : texts_) {
        if (keepMemory)
            t.text.resize(0); // a flush refills them at once: keep the blocks
        else
            t.text = QByteArray();
        t.lines = 0;
    }
    appendTo(Kind::Assess, u"Session,sidn, sida,");
    texts_[static_cast<size_t>(Kind::Assess)].lines = 0; // the header is no data line
    facesSummary_ = QStringList{DotProbeSummary::facesHeader()};
    wordsSummary_ = QStringList{DotProbeSummary::wordsHeader()};
    ansSummary_ = QStringList{AttentionSummary::header()};
}

// Also drops the flush stamp, so the next save writes new files instead of appending to earlier
// ones.
void AnalysisCore::clear() {
    clearTexts();
    faces_.startFile();
    words_.startFile();
    attention_.startFile();
    charts_.clear();
    debugList_.clear();
    problems_.clear();
    log_.clear();
    notices_.clear();
    savedFiles_.clear();
    current_ = Progress{};
    flushes_ = 0;
    flushStamp_.clear();
}

bool AnalysisCore::readFile(const QString &path, QString &text, QString &error) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    // Plain types, and enciphered ones with the decrypted option, are read as UTF-8; all others go
    // through decoder_, which supplies its own error text.
    if (!isEnciphered(options_.type) || options_.decrypted) {
        text = QString::fromUtf8(bytes);
        return true;
    }
    return decoder_(bytes, text, error);
}

namespace {
// Appends line as UTF-8 and CR LF; exported lines are nearly always ASCII, which
// is copied directly instead of through a converted temporary.
void appendUtf8Line(QByteArray &out, QStringView line) {
    // The fast path copies the low byte of each UTF-16 unit while OR-ing all units into seen. Any
    // unit of 0x80 or above leaves seen at 0x80 or more, and the line is redone through toUtf8.
    // For example, "é" (0xE9) takes the slow path.
    const qsizetype old = out.size(), n = line.size();
    // Capacity at least doubles, so appending many lines does not reallocate for each one.
    if (out.capacity() < old + n + 2) out.reserve(std::max<qsizetype>(2 * out.capacity(), old + n + 2));
    out.resize(old + n + 2);
    char *dst = out.data() + old;
    const char16_t *src = line.utf16();
    char16_t seen = 0;
    for (qsizetype i = 0; i < n; ++i) {
        seen |= src[i];
        dst[i] = static_cast<char>(src[i]);
    }
    dst[n] = '\r';
    dst[n + 1] = '\n';
    if (seen >= 0x80) {
        // The raw copy is cut back off before the proper UTF-8 and the CR LF are appended.
        out.resize(old);
        out.append(line.toUtf8());
        out.append("\r\n");
    }
}
} // namespace

void AnalysisCore::appendTo(Kind k, QStringView line) {
    KindText &t = texts_[static_cast<size_t>(k)];
    appendUtf8Line(t.text, line);
    ++t.lines;
}

// Without a handler this does nothing; current_ keeps its counts, caption and fsid from call to
// call.
void AnalysisCore::report(const QString &fileName, qint64 line) {
    if (!progress_) return;
    current_.file = fileName;
    current_.line = line;
    progress_(current_);
}

void AnalysisCore::addLine(QStringView line, const Fields &f, const QString &fileName, qint64 lineNumber) {
    const Routing r = routeLine(f);
    // Only lines routed To a kind are kept; the rest are dropped here.
    if (r.route != Route::To) return;

    // The three large texts go to disk and start again every 300,000 lines.
    if (r.kind == Kind::Faces || r.kind == Kind::Words || r.kind == Kind::Ans) {
        // The check comes before the append: when the target kind already holds kFlushLines lines,
        // every text and summary is written, and the new line starts the next block.
        if (texts_[static_cast<size_t>(r.kind)].lines > kFlushLines - 1) {
            // The first flush names the analysis's files; later ones add to them.
            const bool append = !flushStamp_.isEmpty();
            // The stamp is chosen once and kept until save, so every flush goes to the same files.
            if (!append) flushStamp_ = uniqueStamp();
            for (const QString &path : write(flushStamp_, append))
                if (!savedFiles_.contains(path)) savedFiles_ << path;
            // This resets every kind and the three summaries to their headers, so the next flush
            // appends only what came after this one.
            clearTexts(true);
            ++flushes_;
        }
    }
    appendTo(r.kind, line);
    ++current_.counts[static_cast<size_t>(r.kind)];

    QString error;
    bool ok = true;
    // Only Faces, Words and Ans feed summarizers. A line that fails there stays in the text and is
    // recorded as a problem.
    switch (r.kind) {
    case Kind::Faces:
        ok = faces_.add(f, facesSummary_, &charts_, error);
        break;
    case Kind::Words:
        ok = words_.add(f, wordsSummary_, &charts_, error);
        break;
    case Kind::Ans:
        ok = attention_.add(line, f, ansSummary_, &charts_, options_.plotAttention, identity_, error);
        break;
    default:
        break;
    }
    if (!ok)
        // One multi-argument arg: a "%1" inside the file name stays as it is.
        problems_ << QStringLiteral("%1:%2: left out of the %3 summary: %4")
                         .arg(fileName, QString::number(lineNumber), QLatin1String(kindInfo(r.kind).tab),
                              error);
}

void AnalysisCore::beginFile() {
    faces_.startFile();
    words_.startFile();
    attention_.startFile();
}

qint64 AnalysisCore::parseLines(const QString &fileName, QStringView text, qint64 lineNumber) {
    Fields f;
    qsizetype from = 0;
    const qsizetype size = text.size();
    while (from < size) {
        qsizetype at = text.indexOf(u'\n', from);
        if (at < 0) at = size;
        qsizetype end = at;
        if (end > from && text[end - 1] == u'\r') --end;
        const QStringView line = text.mid(from, end - from);
        from = at + 1;
        ++lineNumber;
        f.split(line);
        addLine(line, f, fileName, lineNumber);
        if (progress_ && (lineNumber & 0x3fff) == 0) {
            current_.fsid = f[1].toString() + QLatin1Char('-') + f[2].toString();
            report(fileName, lineNumber);
        }
    }
    return lineNumber;
}

// Lets the summarizers close the file's sessions, adds a gap to the charts and a "name,lines,ms"
// debug line, then reports the final line count.
void AnalysisCore::endFile(const QString &fileName, qint64 lines, qint64 elapsedMs) {
    faces_.finishFile(facesSummary_, &charts_);
    words_.finishFile(wordsSummary_, &charts_);
    attention_.finishFile(ansSummary_);
    charts_.gap();
    debugList_
        << QStringLiteral("%1,%2,%3").arg(fileName, QString::number(lines), QString::number(elapsedMs));
    report(fileName, lines);
}

void AnalysisCore::parseText(const QString &fileName, QStringView text) {
    QElapsedTimer timer;
    timer.start();
    beginFile();
    const qint64 lines = parseLines(fileName, text, 0);
    endFile(fileName, lines, timer.elapsed());
}

bool AnalysisCore::streamPlainFile(const QString &path, const QString &name, QString &error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    beginFile();
    // Whole lines of each block are routed at once; the part after the last line
    // break waits for the next block. Memory stays near one block, whatever the file.
    QByteArray pending;
    qint64 lines = 0;
    for (;;) {
        const QByteArray block = file.read(kReadBlock);
        if (block.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                error = file.errorString();
                return false;
            }
            break;
        }
        pending.append(block);
        // Cutting just after the last LF never splits a UTF-8 character, because LF never occurs
        // inside a multi-byte sequence.
        const qsizetype cut = pending.lastIndexOf('\n');
        if (cut < 0) continue; // a line longer than a block
        lines = parseLines(name, QString::fromUtf8(pending.constData(), cut + 1), lines);
        pending.remove(0, cut + 1);
    }
    // Text after the last line break is parsed as the file's final line.
    if (!pending.isEmpty()) lines = parseLines(name, QString::fromUtf8(pending), lines);
    endFile(name, lines, timer.elapsed());
    return true;
}

bool AnalysisCore::parseFile(const QString &path) {
    const QString name = QFileInfo(path).fileName();
    QString text, error;
    const bool plain = !isEnciphered(options_.type) || options_.decrypted;
    // Plain files are streamed, and enciphered ones are read whole, decoded and then parsed.
    // Either failure is recorded with the full path.
    if (plain ? !streamPlainFile(path, name, error) : !readFile(path, text, error)) {
        problems_ << QStringLiteral("%1: could not be read: %2").arg(path, error);
        return false;
    }
    if (!plain) parseText(name, text);
    return true;
}

// Runs the whole cycle of clear, one parseFile per file and save, and returns the number of files
// that failed.
int AnalysisCore::analyze(const QStringList &files) {
    clear();
    int failed = 0;
    for (const QString &path : files)
        if (!parseFile(path)) ++failed;
    save();
    return failed;
}

QString AnalysisCore::uniqueStamp() const {
    // The stamp is built from options_.now() as day, month, year, hours, minutes and seconds
    // joined by underscores.
    const QString base = options_.now().toString(QStringLiteral("dd_MM_yyyy hh_mm_ss"));
    const QDir dir(options_.outputDir.isEmpty() ? QDir::currentPath() : options_.outputDir);
    const QString lead = options_.largest ? QStringLiteral("largest_") : QString();
    auto taken = [&](const QString &stamp) {
        for (const KindInfo &k : kinds())
            if (dir.exists(lead + QLatin1String(k.prefix) + stamp + QStringLiteral(".csv"))) return true;
        return false;
    };
    QString stamp = base;
    // If any kind's .csv with this stamp already exists, "_2", "_3" and so on are tried in turn;
    // the session files are not checked.
    for (int n = 2; taken(stamp); ++n)
        stamp = base + QLatin1Char('_') + QString::number(n);
    return stamp;
}

namespace {
bool writeText(const QString &path, const QByteArray &text, QString &error) {
    QSaveFile file(path);
    // QSaveFile replaces the target only on commit, so a failed write leaves any earlier file as
    // it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0 || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

QByteArray joinLines(const QStringList &lines) {
    QByteArray out;
    for (const QString &l : lines)
        out += l.toUtf8() + "\r\n";
    return out;
}
} // namespace

QStringList AnalysisCore::save() {
    QStringList written;
    // After flushes, the rest is appended to the flushed files and the stamp is reset, so a later
    // save starts fresh files; paths are added to savedFiles_ only once.
    if (!flushStamp_.isEmpty()) {
        written = write(std::exchange(flushStamp_, QString()), true);
        for (const QString &path : written)
            if (!savedFiles_.contains(path)) savedFiles_ << path;
        return written;
    }
    // Without flushes, everything goes to new files under a fresh stamp.
    written = write(uniqueStamp(), false);
    savedFiles_ << written;
    return written;
}

QStringList AnalysisCore::write(const QString &stamp, bool append) {
    const QDir dir(options_.outputDir.isEmpty() ? QDir::currentPath() : options_.outputDir);
    dir.mkpath(QStringLiteral("."));
    const QString lead = options_.largest ? QStringLiteral("largest_") : QString();
    QStringList written;
    // Each file is named lead + prefix + stamp + ".csv". When appending to flushed files, a text
    // with a header loses its first CR LF line, so "H\r\nrow\r\n" becomes "row\r\n", and a
    // header-only text with no CR LF is dropped entirely. A failed file is recorded in problems,
    // and the other files are still written.
    auto put = [&](const QString &prefix, QByteArray text, bool header) {
        const QString path = dir.filePath(lead + prefix + stamp + QStringLiteral(".csv"));
        QString error;
        bool ok = false;
        if (append) {
            if (header) text.remove(0, text.indexOf("\r\n") < 0 ? text.size() : text.indexOf("\r\n") + 2);
            QFile file(path);
            ok = file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(text) == text.size() &&
                 file.flush();
            if (!ok) error = file.errorString();
        } else {
            ok = writeText(path, text, error);
        }
        if (ok) {
            if (!written.contains(path)) written << path;
        } else {
            problems_ << QStringLiteral("%1: could not be written: %2").arg(path, error);
        }
    };
    // Among the kinds, only Assess has a header line; all three session summaries have one.
    for (const KindInfo &k : kinds())
        put(QLatin1String(k.prefix), text(k.kind).text, k.kind == Kind::Assess);
    put(QStringLiteral("Faces_sessions_"), joinLines(facesSummary_), true);
    put(QStringLiteral("Words_sessions_"), joinLines(wordsSummary_), true);
    put(QStringLiteral("Ans_sessions_"), joinLines(ansSummary_), true);
    return written;
}

namespace {
QString timeText(const QTime &t) {
    return t.toString(QStringLiteral("hh:mm:ss.zzz"));
}
} // namespace

// Copies every line of every file, decoded by readFile, into rawPath with CR LF endings. total
// counts all lines written. If the output cannot be opened, every file counts as failed.
int AnalysisCore::rawExport(const QStringList &files, const QString &rawPath) {
    const QTime start = QTime::currentTime();
    QElapsedTimer timer;
    timer.start();
    QFile out(rawPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        problems_ << QStringLiteral("%1: could not be written: %2").arg(rawPath, out.errorString());
        return static_cast<int>(files.size());
    }
    int failed = 0;
    qint64 total = 0;
    for (const QString &path : files) {
        QString text, error;
        if (!readFile(path, text, error)) {
            problems_ << QStringLiteral("%1: could not be read: %2").arg(path, error);
            ++failed;
            continue;
        }
        const QString name = QFileInfo(path).fileName();
        for (QStringView line : splitLines(text)) {
            out.write(line.toUtf8());
            out.write("\r\n", 2);
            ++total;
        }
        // The caption set here keeps these reports out of a handler that skips captioned progress,
        // as the command line's handler does.
        current_.caption =
            QStringLiteral("Analyze: File: %1  ||  Total Lines:  %2").arg(name, QString::number(total));
        report(name, total);
    }
    if (!out.flush())
        problems_ << QStringLiteral("%1: could not be written: %2").arg(rawPath, out.errorString());
    out.close();
    const QTime end = QTime::currentTime();
    const QTime elapsed = QTime(0, 0).addMSecs(static_cast<int>(timer.elapsed()));
    current_.caption +=
        QStringLiteral("||   Start time : %1||   End time : %2||   Elapsed time : %3")
            .arg(timeText(start), timeText(end), elapsed.toString(QStringLiteral("mm:ss.zzz")));
    log_ << current_.caption;
    report(QFileInfo(rawPath).fileName(), total);
    return failed;
}

// A file counts as good when readFile succeeds. A bad file has its raw bytes counted in lines and
// is logged and recorded as a problem. It is then renamed in its own folder from its complete base
// name, so "a.b.cdat" becomes "a.b.BADcdat", unless that name is already taken.
int AnalysisCore::testCdats(const QStringList &files) {
    int bad = 0;
    for (const QString &path : files) {
        QString text, error;
        const QFileInfo info(path);
        if (readFile(path, text, error)) {
            log_ << QStringLiteral("Good file: ") + info.fileName();
            continue;
        }
        ++bad;
        qint64 lines = 0;
        QFile raw(path);
        if (raw.open(QIODevice::ReadOnly)) lines = splitLines(QString::fromUtf8(raw.readAll())).size();
        raw.close();
        log_ << QStringLiteral("Bad file: %1,%2,%3")
                    .arg(info.fileName())
                    .arg(lines)
                    .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
        problems_ << QStringLiteral("%1: could not be read: %2").arg(path, error);
        const QString target = info.dir().filePath(info.completeBaseName() + QStringLiteral(".BADcdat"));
        QFile file(path);
        if (!QFileInfo::exists(target) && file.rename(target))
            notices_ << QStringLiteral("Renamed file %1 as bad").arg(path);
        else
            notices_ << QStringLiteral("Rename failed for file: %1 with error%2 (%3)")
                            .arg(path,
                                 QString::number(QFileInfo::exists(target) ? int(QFileDevice::RenameError)
                                                                           : int(file.error())),
                                 QFileInfo::exists(target) ? target + QStringLiteral(" exists")
                                                           : file.errorString());
        report(info.fileName(), lines);
    }
    return bad;
}

bool AnalysisCore::oldDotProbe(const QString &path) {
    QString text, error;
    if (!readFile(path, text, error)) {
        problems_ << QStringLiteral("%1: could not be read: %2").arg(path, error);
        return false;
    }
    constexpr int kTrials = 160, kStride = 163;
    const QList<QStringView> lines = splitLines(text);
    Fields f;
    for (qsizetype j = 0; j * kStride < lines.size(); ++j) {
        int correct = 0, present = 0;
        QString date;
        for (int w = 0; w < kTrials && j * kStride + w < lines.size(); ++w) {
            const QStringView line = lines[j * kStride + w];
            appendTo(Kind::Faces, line);
            f.split(line);
            ++present;
            // The date shown is the one from the session's last trial.
            date = f[5].toString();
            const QStringView foe = f[10], resp = f[12];
            if ((is(foe, u"1") && is(resp, u"2")) || (is(foe, u"2") && is(resp, u"1"))) ++correct;
        }
        // A short last session is scored over the trials it holds.
        facesSummary_ << QStringLiteral("Date: %1;   Accuracy for session %2  :  %3")
                             .arg(date)
                             .arg(j + 1)
                             .arg(QString::number(double(correct) / std::max(present, 1)));
    }
    return true;
}

// The file is read whole. Cgm2 files are decoded line by line, skipping blank lines; the other
// types decode the whole file at once with its line breaks removed. Any byte that is not Base64
// aborts the read. CgmmClean output is also filtered, and other types come back as decoded.
bool AnalysisCore::mobileText(const QString &path, QString &shown, QString &error) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    auto decode = [&](const QByteArray &b, QString &out) {
        const auto r = QByteArray::fromBase64Encoding(b.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
        if (!r) return false;
        out = QString::fromUtf8(*r);
        return true;
    };
    shown.clear();
    if (options_.type == DataType::Cgm2) {
        for (const QByteArray &l : bytes.split('\n')) {
            if (l.trimmed().isEmpty()) continue;
            QString one;
            if (!decode(l, one)) {
                error = QStringLiteral("a line is not Base64 text");
                return false;
            }
            shown += one + QLatin1Char('\n');
        }
        return true;
    }
    QString all;
    if (!decode(QByteArray(bytes).replace('\n', "").replace('\r', ""), all)) {
        error = QStringLiteral("the file is not Base64 text");
        return false;
    }
    if (options_.type != DataType::CgmmClean) {
        shown = all;
        return true;
    }
    // Keep empty lines, lines that start a record (a digit 1-9) and lines ending in
    // ":"; a line that is none of these right after a record is its broken-off tail.
    QStringList kept;
    bool lastWasRecord = false;
    for (QStringView l : splitLines(all)) {
        // A record starts with a digit from 1 to 9. lastWasRecord stays true after a tail is
        // joined, so several tail lines all join the record; for example, "12,a" followed by "bc"
        // becomes "12,abc". Such lines after an empty or ":" line are dropped.
        const bool record = !l.isEmpty() && l[0] >= u'1' && l[0] <= u'9';
        if (l.isEmpty() || record || l.endsWith(u':')) {
            kept << l.toString();
            lastWasRecord = record;
        } else if (lastWasRecord) {
            kept.last() += l;
        }
    }
    // The kept lines are joined with LF and end with one when any were kept.
    shown = kept.join(QLatin1Char('\n'));
    if (!kept.isEmpty()) shown += QLatin1Char('\n');
    return true;
}

} // namespace vesk::analysis
