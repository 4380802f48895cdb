// Study progress page over a large study: the lines of a real dry run of the demo
// (one participant's attention-game sitting) copied to P participants × S sessions,
// one day apart, each participant's newest export enciphered as the program writes
// it. Measures reading every export and drawing the page, against the analysis
// ("vesk --analyze": decode, route, summaries, save) of the same files, in the same run.
// Usage: progress_bench [participants=500] [sessions=12] [DRY_RUN_STUDY]
// Without a study it makes one: vesk --create-demo and a one-participant dry run.
#include "analysis/analysiscore.h"
#include "analysis/progressdata.h"
#include "analysis/progresspage.h"
#include "app/settings.h"
#include "curriculum/cdatcipher.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>

using namespace vesk;
using namespace vesk::analysis;

namespace {

// Processor time of the process: the machine is shared, so wall time alone says little.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    // The process clock counts processor time across all of the process's threads, returned as
    // seconds plus nanoseconds.
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Runs vesk twice, first to create the demo and then for a one-participant dry run into "dry",
// waiting up to ten minutes for each. Any timeout or non-zero exit returns false; on success,
// study points at dry/study.
bool makeDryRun(const QString &work, QString &study) {
    const QString vesk = QStringLiteral(VESK_BINARY_DIR "/vesk");
    const QString demo = QDir(work).filePath(QStringLiteral("demo"));
    const QString dry = QDir(work).filePath(QStringLiteral("dry"));
    for (const QStringList &args :
         {QStringList{QStringLiteral("--create-demo"), demo},
          QStringList{QStringLiteral("--home"), demo, QStringLiteral("--dry-run"),
                      QStringLiteral("--programme"), QStringLiteral("3003"), QStringLiteral("--participants"),
                      QStringLiteral("1"), QStringLiteral("--seed"), QStringLiteral("5"), dry}}) {
        std::fprintf(stderr, "running vesk %s\n", qPrintable(args.join(QLatin1Char(' '))));
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(vesk, args);
        if (!p.waitForFinished(600000) || p.exitCode() != 0) return false;
    }
    study = QDir(dry).filePath(QStringLiteral("study"));
    return true;
}

// Walks the exports tree for .cdat files and keeps the one with the latest modification time. A
// tie keeps the file found first, and no files gives an empty string.
QString newestExport(const QString &study) {
    QString newest;
    QDateTime when;
    QDirIterator it(QDir(study).filePath(QStringLiteral("exports")), {QStringLiteral("*.cdat")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (newest.isEmpty() || QFileInfo(f).lastModified() > when) {
            newest = f;
            when = QFileInfo(f).lastModified();
        }
    }
    return newest;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A non-numeric argument gives 0 through toInt.
    const int participants = args.size() > 1 ? args[1].toInt() : 500;
    const int sessions = args.size() > 2 ? args[2].toInt() : 12;
    QTemporaryDir work;
    QString study = args.size() > 3 ? args[3] : QString();
    // Passing a study as the third argument skips making the dry run.
    if (study.isEmpty() && !makeDryRun(work.path(), study)) {
        std::fprintf(stderr, "progress_bench: the dry run failed\n");
        return 1;
    }
    setHomeDir(study); // the study's export pass phrase

    // One sitting of the dry run: the attention-game lines and their saved summary.
    AnalysisCore core;
    QString text, error;
    if (!core.readFile(newestExport(study), text, error)) {
        std::fprintf(stderr, "progress_bench: %s\n", qPrintable(error));
        return 1;
    }
    QStringList sitting;
    QString sid, sida;
    Fields f;
    // Keeps only lines routed To of the Ans or AnsSummary kind. The first Ans line fixes sid from
    // field 1 and sida from field 2; other participants' Ans lines are then dropped by field 1,
    // and summaries by field 2.
    for (QStringView line : splitLines(text)) {
        f.split(line);
        const Routing r = routeLine(f);
        if (r.route != Route::To || (r.kind != Kind::Ans && r.kind != Kind::AnsSummary)) continue;
        if (sid.isEmpty() && r.kind == Kind::Ans) {
            sid = f[1].toString();
            sida = f[2].toString();
        }
        if (r.kind == Kind::Ans && f[1] != sid) continue;
        if (r.kind == Kind::AnsSummary && f[2] != sid) continue;
        sitting << line.toString();
    }
    // Field 4 of the first kept line gives the sitting's day, which every copied session is
    // shifted from.
    const QDate day = progress::dayOf(QStringView(sitting.first()).split(QLatin1Char(',')).at(4));
    std::fprintf(stderr, "template: %lld lines of participant %s%s on %s\n",
                 static_cast<long long>(sitting.size()), qPrintable(sid), qPrintable(sida),
                 qPrintable(day.toString(Qt::ISODate)));

    // Each participant's newest export: every session, one day apart.
    const QString exports = QDir(work.path()).filePath(QStringLiteral("exports"));
    QDir().mkpath(exports);
    QStringList files;
    qint64 bytes = 0;
    for (int p = 0; p < participants; ++p) {
        // Each participant gets code 20000000 + p; for example, p = 7 gives 20000007.
        const QString code = QString::number(20000000 + p);
        QString all;
        for (int s = 0; s < sessions; ++s) {
            const QDate d = day.addDays(s);
            // Dates are replaced in both the slash and the dash form; session s moves them s days
            // on, so session 0 keeps the original date and changes only the code.
            const QString from1 = day.toString(QStringLiteral("dd/MM/yyyy")),
                          to1 = d.toString(QStringLiteral("dd/MM/yyyy"));
            const QString from2 = day.toString(QStringLiteral("dd-MM-yyyy")),
                          to2 = d.toString(QStringLiteral("dd-MM-yyyy"));
            for (QString line : sitting) {
                // replace() swaps every occurrence of the sid text in the line, wherever it
                // appears.
                line.replace(sid, code).replace(from1, to1).replace(from2, to2);
                all += line;
                all += QLatin1String("\r\n");
            }
        }
        // The whole multi-session text is enciphered with the export pass phrase, giving one
        // sealed file per participant.
        const QByteArray sealed = cdat::encryptText(all, cdat::exportPassphrase());
        // The names differ only by the code, so each participant gets a separate file.
        const QString path = QDir(exports).filePath(code + sida + QStringLiteral("_01-01-27_10_00_00.cdat"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(sealed) != sealed.size()) return 1;
        bytes += sealed.size();
        files << path;
        if ((p + 1) % 50 == 0) std::fprintf(stderr, "\rmade %d/%d exports", p + 1, participants);
    }
    std::fprintf(stderr, "\n%lld exports, %.1f MB\n", static_cast<long long>(files.size()), bytes / 1e6);

    // Baseline: the analysis of the same files.
    QElapsedTimer t;
    // The analysis writes into its own directory under the work directory.
    AnalysisOptions options;
    options.outputDir = QDir(work.path()).filePath(QStringLiteral("analysis"));
    QDir().mkpath(options.outputDir);
    AnalysisCore baseline(options);
    t.start();
    double cpu = cpuSeconds();
    // analyze returns the number of files it could not process, and the completeness check uses
    // that count.
    const int failed = baseline.analyze(files);
    const double analyzeSeconds = t.nsecsElapsed() / 1e9, analyzeCpu = cpuSeconds() - cpu;

    // The page: read, gather, draw, write.
    t.restart();
    cpu = cpuSeconds();
    progress::ProgressSettings settings = progress::ProgressSettings::fromSettings();
    // Setting today to sessions days after the first day puts the last session, on day + sessions
    // − 1, one day in the past.
    settings.today = day.addDays(sessions);
    progress::ProgressBuilder builder(settings);
    builder.setProgressHandler([](int done, int total, const QString &) {
        // Progress is printed every 25 files and once at the end.
        if (done % 25 == 0 || done == total) std::fprintf(stderr, "\r[%d/%d] exports read", done, total);
    });
    const progress::Report report = builder.build(files, {});
    std::fprintf(stderr, "\n");
    // The read time is taken before the page is drawn, so the page time minus this gives drawing
    // and writing.
    const double readSeconds = t.nsecsElapsed() / 1e9;
    const QByteArray page = progress::buildPage(report).toUtf8();
    QFile out(QDir(work.path()).filePath(QStringLiteral("progress.html")));
    if (!out.open(QIODevice::WriteOnly) || out.write(page) != page.size()) return 1;
    out.close();
    // The processor time for the page covers reading the settings, building the report, drawing
    // and writing.
    const double pageSeconds = t.nsecsElapsed() / 1e9, pageCpu = cpuSeconds() - cpu;

    // The measurement counts only when every participant's every session made it onto the page.
    qint64 runs = 0;
    for (const progress::Participant &p : report.participants)
        runs += qint64(p.runs.size());
    // The run counts only when the analysis had no failures and the page shows every participant
    // with every session, for example 500 × 12 = 6,000 runs.
    const bool complete = failed == 0 && report.participants.size() == size_t(participants) &&
                          runs == qint64(participants) * sessions;
    std::printf("participants %d, sessions %d, lines %lld, exports %.1f MB\n", participants, sessions,
                static_cast<long long>(report.lines), bytes / 1e6);
    std::printf("analysis (baseline, vesk --analyze): %.2f s wall, %.2f s processor\n", analyzeSeconds,
                analyzeCpu);
    std::printf("progress page: %.2f s wall (reading %.2f s, drawing and writing %.2f s), %.2f s processor, "
                "page %.1f MB\n",
                pageSeconds, readSeconds, pageSeconds - readSeconds, pageCpu, page.size() / 1e6);
    // The 10-second goal is checked against both processor time and wall time, but only processor
    // time decides the exit code.
    std::printf("ratio page / analysis, processor time: %.2f; goal <= 10 s: %s by processor time, %s by wall "
                "time\n",
                pageCpu / analyzeCpu, pageCpu <= 10 ? "met" : "NOT met",
                pageSeconds <= 10 ? "met" : "NOT met");
    if (!complete) {
        std::printf("INCOMPLETE: %zu participants and %lld runs on the page, %d file(s) unreadable\n",
                    report.participants.size(), static_cast<long long>(runs), failed);
        return 1;
    }
    // The exit code is 0 only when the page is complete and its processor time is at most 10 s; an
    // incomplete page has already returned 1 after printing the timings.
    return pageCpu <= 10 ? 0 : 1;
}
