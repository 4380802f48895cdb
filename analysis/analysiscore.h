#pragma once
// The analysis of exported data files, without widgets: one core serves the
// "Analyze" form and the command line (vesk --analyze).
#include "analysis/exportdecoder.h"
#include "analysis/fields.h"
#include "analysis/summaries.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace vesk::analysis {

// The raw data types of the "Raw Data type" choice, by index.
enum class DataType {
    ANS = 0,
    ANT = 1,
    Tot = 2,
    Txt = 3,
    Out = 4,
    CdatDp = 5,
    CdatImgLet = 6,
    CgmmRaw = 7,
    CgmmClean = 8,
    Cgm2 = 9,
    Tolvik = 10,
    CdatGAD = 11,
    RawExport = 12,
    TestCdats = 13,
};
constexpr int kDataTypeCount = 14;

struct DataTypeInfo {
    DataType type;
    const char *item;      // caption in the choice
    const char *extension; // without the point, compared without case
    const char *filter;    // file dialog filter
};
const std::array<DataTypeInfo, kDataTypeCount> &dataTypes();
inline const DataTypeInfo &dataTypeInfo(DataType t) {
    return dataTypes()[static_cast<size_t>(t)];
}
// Types whose lines are routed into the per-task texts.
bool isRouted(DataType t);
// Types whose files are enciphered exports (unless "Decrypted?" says otherwise).
bool isEnciphered(DataType t);

// Every file with the extension (any case) in folder and its sub-folders, depth
// first in name order. Symbolic links are not followed (they could loop or list a
// file twice): each one met is added to *skippedLinks. Each file is listed once.
QStringList findDataFiles(const QString &folder, const QString &extension,
                          QStringList *skippedLinks = nullptr);
// Files grouped by the part of their name before the first "_" (the participant
// code); the largest file of each group, groups in order of first appearance.
QStringList largestPerParticipant(const QStringList &files);

struct AnalysisOptions {
    DataType type = DataType::ANS;
    bool decrypted = false;     // "Decrypted?": files hold the plain inner text
    bool largest = false;       // "Get largest:": names of saved files begin "largest_"
    bool plotAttention = false; // "File selected": chart the attention-training biases
    QString outputDir;          // where saves and flushes write
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
};

struct Progress {
    QString file; // name without folder
    qint64 line = 0;
    QString fsid; // fields 1 and 2 of the line, joined by "-"
    std::array<qint64, kKindCount> counts{};
    QString caption; // the form's caption for batches
};

// A text of the "Data" page: UTF-8 lines each ended by CR LF, and their count.
struct KindText {
    QByteArray text;
    qint64 lines = 0;
};

class AnalysisCore {
  public:
    static constexpr qint64 kFlushLines = 300000;
    // Plain text files are read and routed in blocks of this size.
    static constexpr qint64 kReadBlock = 4 << 20;

    explicit AnalysisCore(AnalysisOptions options = {});

    AnalysisOptions &options() { return options_; }
    const AnalysisOptions &options() const { return options_; }
    void setDecoder(ExportDecoder decoder) { decoder_ = std::move(decoder); }
    // Called every few thousand lines and at the end of each file.
    void setProgressHandler(std::function<void(const Progress &)> handler) { progress_ = std::move(handler); }

    // Empties every text, summary table and chart (the start of a parse).
    void clear();

    // Reads a file as its type says: decoded export, or plain text. False with error.
    bool readFile(const QString &path, QString &text, QString &error) const;

    // Decodes and routes one file; false (and a problem noted) when it could not be read.
    // Plain text (decrypted exports, "txt") is streamed: memory does not grow with the file.
    bool parseFile(const QString &path);
    // Routes the lines of an already decoded text.
    void parseText(const QString &fileName, QStringView text);
    // clear(), every file, then save(): the parse of the form and of the command line.
    // Returns the number of files that could not be read.
    int analyze(const QStringList &files);

    // Writes the fourteen per-task texts and the three summary tables; returns the
    // paths written. Two saves in the same second get distinct names. After a run
    // that flushed (a large file), the save adds to the flushed files: one
    // analysis writes one file per table.
    QStringList save();

    // Joins the decoded lines of every file into rawPath (CR LF line ends).
    // Returns the number of files that could not be read.
    int rawExport(const QStringList &files, const QString &rawPath);
    // Decodes every file; a file that fails is logged and renamed to ".BADcdat".
    // Returns the number of bad files.
    int testCdats(const QStringList &files);
    // Old dot-probe files: sessions of 160 trials every 163 lines.
    bool oldDotProbe(const QString &path);
    // Mobile files (types 7, 8, 9): the decoded text to show.
    bool mobileText(const QString &path, QString &shown, QString &error) const;

    const KindText &text(Kind k) const { return texts_[static_cast<size_t>(k)]; }
    const QStringList &facesSummary() const { return facesSummary_; }
    const QStringList &wordsSummary() const { return wordsSummary_; }
    const QStringList &ansSummary() const { return ansSummary_; }
    const ChartData &charts() const { return charts_; }
    const QString &identity() const { return identity_; }
    // One line per parsed file: name, number of lines, milliseconds.
    const QStringList &debugList() const { return debugList_; }
    // Files that could not be read and lines skipped by a summary ("file:line: why").
    const QStringList &problems() const { return problems_; }
    // The batch log ("Good file: ...", "Bad file: ...") and messages for the user.
    const QStringList &log() const { return log_; }
    const QStringList &notices() const { return notices_; }
    // Paths written by the saves and flushes since the last clear().
    const QStringList &savedFiles() const { return savedFiles_; }
    int flushCount() const { return flushes_; }

  private:
    void beginFile();
    qint64 parseLines(const QString &fileName, QStringView text, qint64 lineNumber);
    void endFile(const QString &fileName, qint64 lines, qint64 elapsedMs);
    bool streamPlainFile(const QString &path, const QString &name, QString &error);
    void addLine(QStringView line, const Fields &f, const QString &fileName, qint64 lineNumber);
    void appendTo(Kind k, QStringView line);
    void clearTexts(bool keepMemory = false);
    void report(const QString &fileName, qint64 line);
    QString uniqueStamp() const;
    // Writes the texts under `stamp`, or adds them to the files of that stamp
    // (without their header lines) when `append`.
    QStringList write(const QString &stamp, bool append);

    AnalysisOptions options_;
    ExportDecoder decoder_;
    std::function<void(const Progress &)> progress_;
    std::array<KindText, kKindCount> texts_;
    QStringList facesSummary_, wordsSummary_, ansSummary_;
    DotProbeSummary faces_{true}, words_{false};
    AttentionSummary attention_;
    ChartData charts_;
    QString identity_ = QStringLiteral("Vesk code and id");
    QStringList debugList_, problems_, log_, notices_, savedFiles_;
    Progress current_;
    int flushes_ = 0;
    QString flushStamp_; // the names of this analysis's files once it has flushed
};

// Newline-separated lines of a decoded text (CR LF or LF), without the last empty one.
QList<QStringView> splitLines(QStringView text);

} // namespace vesk::analysis
