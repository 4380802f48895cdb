/*
 * Runs the "--analyze" and "--bids" command lines without the window and writes all messages to
 * err. runAnalyzeCommand reads the options into an AnalysisOptions and a ReportRequest. If any
 * report option is set, runReports writes the ERP page and/or the progress list. Otherwise the
 * data files gathered by filesUnder go through one AnalysisCore, by rawExport, by testCdats, or by
 * parseFile for each file and then save. runBidsCommand gathers .cdat or .txt files the same way
 * and hands them to bids::writeBidsDataset. The exit status is 0 on success, 1 for unreadable or
 * missing input, and 2 for a wrong command line or an output folder that cannot be created.
 */
#include "analysis/analysiscli.h"

#include "analysis/analysiscore.h"
#include "analysis/bidsdataset.h"
#include "analysis/erppage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vesk::analysis {

// The usage lines are printed after "usage: vesk" whenever runReports or runAnalyzeCommand rejects
// the command line.
const char *analyzeUsage() {
    return "  --analyze [--type N] [--decrypted] [--largest] OUTDIR FILE|FOLDER...\n"
           "                     analyse data files without the window: the per-task .csv files\n"
           "                     and session summaries go to OUTDIR; folders are searched with\n"
           "                     their sub-folders. N: 0 ANS (default), 3 txt, 10 Tolvik, 11 cdat-GAD,\n"
           "                     12 raw export (OUTDIR/raw.tot), 13 test cdats (bad files renamed\n"
           "                     .BADcdat). Exit status 1 when a file could not be read.\n"
           "  --analyze --erp-page TABLE [--erp-format old|new|fn] [--erp-remove TEXT]\n"
           "            [--erp-settings TEXT] OUTDIR FOLDER\n"
           "                     the ERP slide page of the PDF files under FOLDER with the\n"
           "                     paragraphs of the results table TABLE, to OUTDIR/erp_page.html\n"
           "  --analyze --progress-list CODES --levels LEVELS OUTDIR\n"
           "                     the training progress of each code of CODES from the levels\n"
           "                     table LEVELS, to OUTDIR/progress_list.txt\n";
}

// The usage lines are printed after "usage: vesk [--home STUDY]" when runBidsCommand gets fewer
// than two positional arguments.
const char *bidsUsage() {
    return "  --bids [--decrypted] OUTDIR EXPORT|FOLDER...\n"
           "                     the trial lines of the exports (folders searched with their\n"
           "                     sub-folders) as a BIDS dataset in OUTDIR, which must not exist or\n"
           "                     be empty; a file that cannot be read writes nothing (exit status 1)\n";
}

namespace {
// Flushes after each message so it shows at once, even when err is buffered.
void say(std::FILE *err, const QString &text) {
    std::fprintf(err, "%s\n", qPrintable(text));
    std::fflush(err);
}

// The ERP page and progress list options.
struct ReportRequest {
    // These hold the file paths given to --erp-page, --progress-list and --levels; an empty string
    // means the option was not given.
    QString erpTable, codes, levels;
    erp::PageOptions page;
    // True as soon as any one of the three paths is set, even --levels alone, so that runReports,
    // not the data analysis, decides the run.
    bool any() const { return !erpTable.isEmpty() || !codes.isEmpty() || !levels.isEmpty(); }
};

// On failure, reports the path with Qt's error text and leaves text unchanged.
bool readText(const QString &path, QString &text, std::FILE *err) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        say(err, QStringLiteral("%1: %2").arg(path, f.errorString()));
        return false;
    }
    text = QString::fromUtf8(f.readAll());
    return true;
}

// Truncates the target first; a short write or a failed flush counts as failure just like a failed
// open.
bool writeText(const QString &path, const QString &text, std::FILE *err) {
    QFile f(path);
    const QByteArray bytes = text.toUtf8();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
        say(err, QStringLiteral("%1: %2").arg(path, f.errorString()));
        return false;
    }
    say(err, QStringLiteral("wrote %1").arg(path));
    return true;
}

// Writes what the analysis form's "Get pdf files" and "Process emails" show.
int runReports(const ReportRequest &r, const QStringList &positional, std::FILE *err) {
    const bool erpPage = !r.erpTable.isEmpty();
    // Codes and levels must come together, and the positional arguments are OUTDIR and FOLDER for
    // the ERP page or OUTDIR alone otherwise. For example, "--progress-list c.txt OUT" has codes
    // but no levels and gets status 2.
    if (r.codes.isEmpty() != r.levels.isEmpty() || positional.size() != (erpPage ? 2 : 1)) {
        std::fprintf(err, "usage: vesk\n%s", analyzeUsage());
        return 2;
    }
    const QString outDir = positional.first();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(outDir)) {
        say(err, QStringLiteral("vesk --analyze: cannot create %1").arg(outDir));
        return 2;
    }
    if (erpPage) {
        QString table;
        if (!readText(r.erpTable, table, err)) return 1;
        const QFileInfo where(positional[1]);
        if (!where.exists()) {
            say(err, QStringLiteral("%1: no such file or folder").arg(positional[1]));
            return 1;
        }
        // When a file is named instead of a folder, the folder that holds it is searched.
        const QString folder = where.isDir() ? where.absoluteFilePath() : where.absolutePath();
        // No links list is passed, so symbolic links under the folder are skipped without a
        // message.
        const QString page = erp::buildPage(findDataFiles(folder, QStringLiteral("pdf")), table, r.page);
        if (!writeText(QDir(outDir).filePath(QStringLiteral("erp_page.html")), page, err)) return 1;
    }
    // Both reports can come from one run; if the ERP page fails, the function returns before the
    // progress list is tried.
    if (!r.codes.isEmpty()) {
        QString codes, levels;
        if (!readText(r.codes, codes, err) || !readText(r.levels, levels, err)) return 1;
        if (!writeText(QDir(outDir).filePath(QStringLiteral("progress_list.txt")),
                       erp::progressListText(codes, levels), err))
            return 1;
    }
    return 0;
}
// Files named and those with the extension in the folders named (with their
// sub-folders); what does not exist is said and counted in missing.
QStringList filesUnder(const QStringList &paths, const QString &extension, int &missing, std::FILE *err) {
    QStringList files;
    for (const QString &p : paths) {
        const QFileInfo info(p);
        // A named file is kept whatever its extension; only the contents of folders are filtered
        // by extension.
        if (info.isDir()) {
            QStringList links;
            // Skipped links are reported but not counted in missing.
            files << findDataFiles(p, extension, &links);
            for (const QString &l : links)
                say(err, QStringLiteral("%1: symbolic link skipped").arg(l));
        } else if (info.isFile())
            files << p;
        else {
            say(err, QStringLiteral("%1: no such file or folder").arg(p));
            ++missing;
        }
    }
    return files;
}
} // namespace

int runAnalyzeCommand(const QStringList &arguments, std::FILE *err) {
    AnalysisOptions options;
    ReportRequest reports;
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // An option that takes a value matches only when another argument follows it. A trailing
        // "--type" therefore falls through to the unknown-option branch and returns 2.
        const bool hasValue = i + 1 < arguments.size();
        if (a == QLatin1String("--erp-page") && hasValue) {
            reports.erpTable = arguments[++i];
        } else if (a == QLatin1String("--erp-format") && hasValue) {
            // The format is matched without regard to case, and its position in names (old 0, new
            // 1, fn 2) becomes the erp::Format value.
            const QString f = arguments[++i].toLower();
            const QStringList names = {QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("fn")};
            if (!names.contains(f)) {
                say(err, QStringLiteral("vesk --analyze: the ERP format must be old, new or fn, not \"%1\"")
                             .arg(arguments[i]));
                return 2;
            }
            reports.page.format = static_cast<erp::Format>(names.indexOf(f));
        } else if (a == QLatin1String("--erp-remove") && hasValue) {
            // Giving --erp-remove turns removal on, even when TEXT is empty.
            reports.page.removeFromName = true;
            reports.page.remove = arguments[++i];
        } else if (a == QLatin1String("--erp-settings") && hasValue) {
            reports.page.settings = arguments[++i];
        } else if (a == QLatin1String("--progress-list") && hasValue) {
            reports.codes = arguments[++i];
        } else if (a == QLatin1String("--levels") && hasValue) {
            reports.levels = arguments[++i];
        } else if (a == QLatin1String("--type") && hasValue) {
            bool ok = false;
            const int t = arguments[++i].toInt(&ok);
            // toInt fails on anything that is not a number, and only the six listed numbers pass;
            // the number is then cast directly to DataType.
            const bool supported = ok && (t == 0 || t == 3 || t == 10 || t == 11 || t == 12 || t == 13);
            if (!supported) {
                say(err, QStringLiteral("vesk --analyze: type must be 0, 3, 10, 11, 12 or 13, not \"%1\"")
                             .arg(arguments[i]));
                return 2;
            }
            options.type = static_cast<DataType>(t);
        } else if (a == QLatin1String("--decrypted")) {
            options.decrypted = true;
        } else if (a == QLatin1String("--largest")) {
            options.largest = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            say(err, QStringLiteral("vesk --analyze: unknown option %1").arg(a));
            return 2;
        } else {
            positional << a;
        }
    }
    // Report mode wins, so --type, --decrypted and --largest are then ignored.
    if (reports.any()) return runReports(reports, positional, err);
    // OUTDIR and at least one FILE or FOLDER are needed.
    if (positional.size() < 2) {
        std::fprintf(err, "usage: vesk\n%s", analyzeUsage());
        return 2;
    }
    options.outputDir = positional.takeFirst();
    if (!QDir().mkpath(options.outputDir)) {
        say(err, QStringLiteral("vesk --analyze: cannot create %1").arg(options.outputDir));
        return 2;
    }

    // The extension comes from the type's table entry; for example, type 11 (cdat-GAD) searches
    // for "cdat".
    const QString extension = QLatin1String(dataTypeInfo(options.type).extension);
    int missing = 0;
    QStringList files = filesUnder(positional, extension, missing, err);
    // Missing paths are counted but do not stop the run; --largest then keeps one file per
    // participant code.
    if (options.largest) files = largestPerParticipant(files);
    // An empty result gives status 1, even when no path was missing.
    if (files.isEmpty()) {
        say(err, QStringLiteral("vesk --analyze: no .%1 files found").arg(extension));
        return 1;
    }
    say(err, QStringLiteral("%1 file(s) of type \"%2\"")
                 .arg(files.size())
                 .arg(QLatin1String(dataTypeInfo(options.type).item)));

    AnalysisCore core(options);
    qsizetype done = 0;
    // Only reports without a caption are printed, each over the previous one through "\r";
    // rawExport's captioned reports are left out.
    core.setProgressHandler([&](const Progress &p) {
        if (!p.caption.isEmpty()) return;
        std::fprintf(err, "\r%s: %lld lines", qPrintable(p.file), static_cast<long long>(p.line));
        std::fflush(err);
    });

    int failed = 0;
    // Raw export writes every file into OUTDIR/raw.tot, and testCdats renames the bad files; both
    // return how many files failed.
    if (options.type == DataType::RawExport) {
        failed = core.rawExport(files, QDir(options.outputDir).filePath(QStringLiteral("raw.tot")));
    } else if (options.type == DataType::TestCdats) {
        failed = core.testCdats(files);
    } else {
        // All files feed the same core, so save writes one combined set of .csv files for the
        // whole run.
        core.clear();
        for (const QString &path : files) {
            ++done;
            // The counter is printed before parseFile so that the file's progress line follows it
            // on the same line.
            std::fprintf(err, "[%lld/%lld] ", static_cast<long long>(done),
                         static_cast<long long>(files.size()));
            // The failure message or the newline ends the "\r" progress line.
            if (!core.parseFile(path)) {
                ++failed;
                std::fprintf(err, "%s: could not be read\n", qPrintable(QFileInfo(path).fileName()));
            } else {
                std::fprintf(err, "\n");
            }
        }
        // save runs even when some files failed, so the files that were read still give output.
        core.save();
        for (const QString &s : core.savedFiles())
            say(err, QStringLiteral("wrote %1").arg(s));
    }
    // The core's log, notices and problems are printed after the run, in that order.
    for (const QString &l : core.log())
        say(err, l);
    for (const QString &n : core.notices())
        say(err, n);
    for (const QString &p : core.problems())
        say(err, p);
    // Status 1 if any file failed to read or any named path was missing.
    return failed + missing > 0 ? 1 : 0;
}

int runBidsCommand(const QStringList &arguments, const QString &studyName, std::FILE *err) {
    bids::DatasetOptions options;
    options.name = studyName;
    QStringList positional;
    for (const QString &a : arguments) {
        // --decrypted is the only option this command accepts.
        if (a == QLatin1String("--decrypted")) {
            options.decrypted = true;
        } else if (a.startsWith(QLatin1String("--"))) {
            say(err, QStringLiteral("vesk --bids: unknown option %1").arg(a));
            return 2;
        } else {
            positional << a;
        }
    }
    if (positional.size() < 2) {
        std::fprintf(err, "usage: vesk [--home STUDY]\n%s", bidsUsage());
        return 2;
    }
    options.outputDir = positional.takeFirst();
    int missing = 0;
    // Decrypted exports are searched as .txt, the others as .cdat.
    const QString extension = QLatin1String(options.decrypted ? "txt" : "cdat");
    const QStringList files = filesUnder(positional, extension, missing, err);
    // Unlike --analyze, any missing path stops the run before anything is written.
    if (missing) return 1;
    if (files.isEmpty()) {
        say(err, QStringLiteral("vesk --bids: no .%1 files found").arg(extension));
        return 1;
    }
    // The callback announces each export as it is read.
    options.progress = [err](const QString &file) { say(err, QStringLiteral("read %1").arg(file)); };
    const bids::DatasetResult r = bids::writeBidsDataset(files, options);
    if (!r.ok()) {
        say(err, r.error);
        say(err, QStringLiteral("vesk --bids: nothing written"));
        return 1;
    }
    say(err, QStringLiteral("wrote %1: %2 participant(s), %3 run(s), %4 trial row(s)")
                 .arg(options.outputDir)
                 .arg(r.participants)
                 .arg(r.runs)
                 .arg(r.trialRows));
    // The counts of lines left out are shown only when they are not zero.
    if (r.repeatedLines)
        say(err, QStringLiteral("%1 line(s) of runs already read from another export were not written twice")
                     .arg(r.repeatedLines));
    if (r.otherLines)
        say(err, QStringLiteral("%1 line(s) that are no trial of a task (summaries, questionnaires, "
                                "registration) are not part of the dataset")
                     .arg(r.otherLines));
    return 0;
}

} // namespace vesk::analysis
