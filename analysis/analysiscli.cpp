#include "analysis/analysiscli.h"

#include "analysis/analysiscore.h"

#include <QDir>
#include <QFileInfo>

namespace vesk::analysis {

const char *analyzeUsage() {
    return "  --analyze [--type N] [--decrypted] [--largest] OUTDIR FILE|FOLDER...\n"
           "                     analyse data files without the window: the per-task .csv files\n"
           "                     and session summaries go to OUTDIR; folders are searched with\n"
           "                     their sub-folders. N: 0 ANS (default), 3 txt, 10 Tolvik, 11 cdat-GAD,\n"
           "                     12 raw export (OUTDIR/raw.tot), 13 test cdats (bad files renamed\n"
           "                     .BADcdat). Exit status 1 when a file could not be read.\n";
}

namespace {
void say(std::FILE *err, const QString &text) {
    std::fprintf(err, "%s\n", qPrintable(text));
    std::fflush(err);
}
} // namespace

int runAnalyzeCommand(const QStringList &arguments, std::FILE *err) {
    AnalysisOptions options;
    QStringList positional;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--type") && i + 1 < arguments.size()) {
            bool ok = false;
            const int t = arguments[++i].toInt(&ok);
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
    if (positional.size() < 2) {
        std::fprintf(err, "usage: vesk\n%s", analyzeUsage());
        return 2;
    }
    options.outputDir = positional.takeFirst();
    if (!QDir().mkpath(options.outputDir)) {
        say(err, QStringLiteral("vesk --analyze: cannot create %1").arg(options.outputDir));
        return 2;
    }

    const QString extension = QLatin1String(dataTypeInfo(options.type).extension);
    QStringList files;
    int missing = 0;
    for (const QString &p : positional) {
        const QFileInfo info(p);
        if (info.isDir()) {
            QStringList links;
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
    if (options.largest) files = largestPerParticipant(files);
    if (files.isEmpty()) {
        say(err, QStringLiteral("vesk --analyze: no .%1 files found").arg(extension));
        return 1;
    }
    say(err, QStringLiteral("%1 file(s) of type \"%2\"")
                 .arg(files.size())
                 .arg(QLatin1String(dataTypeInfo(options.type).item)));

    AnalysisCore core(options);
    qsizetype done = 0;
    core.setProgressHandler([&](const Progress &p) {
        if (!p.caption.isEmpty()) return;
        std::fprintf(err, "\r%s: %lld lines", qPrintable(p.file), static_cast<long long>(p.line));
        std::fflush(err);
    });

    int failed = 0;
    if (options.type == DataType::RawExport) {
        failed = core.rawExport(files, QDir(options.outputDir).filePath(QStringLiteral("raw.tot")));
    } else if (options.type == DataType::TestCdats) {
        failed = core.testCdats(files);
    } else {
        core.clear();
        for (const QString &path : files) {
            ++done;
            std::fprintf(err, "[%lld/%lld] ", static_cast<long long>(done),
                         static_cast<long long>(files.size()));
            if (!core.parseFile(path)) {
                ++failed;
                std::fprintf(err, "%s: could not be read\n", qPrintable(QFileInfo(path).fileName()));
            } else {
                std::fprintf(err, "\n");
            }
        }
        core.save();
        for (const QString &s : core.savedFiles())
            say(err, QStringLiteral("wrote %1").arg(s));
    }
    for (const QString &l : core.log())
        say(err, l);
    for (const QString &n : core.notices())
        say(err, n);
    for (const QString &p : core.problems())
        say(err, p);
    return failed + missing > 0 ? 1 : 0;
}

} // namespace vesk::analysis
