// Analysis throughput: routing and summaries over a generated folder of decoded
// exports, against reading and splitting the same files without analysing them,
// in the same run; then "vesk --analyze" on one large file beside awk counting its
// fields (processor time, peak memory). Usage: analysis_bench [files] [lines per file] [MB]
#include "analysis/analysiscore.h"

#if __has_include("curriculum/cdatcipher.h")
#include "curriculum/cdatcipher.h"
// BENCH_WITH_CIPHER is defined only when the cipher header can be included, and it gates the whole
// .cdat section of main, which otherwise compiles out.
#define BENCH_WITH_CIPHER 1
#endif

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vesk::analysis;

namespace {

// A participant's decoded export: game, dot-probe and other lines over sessions.
QByteArray makeExport(int participant, int lines) {
    QByteArray out;
    // About 260 bytes per line is reserved so that appending rarely reallocates; only the 79-field
    // game lines come near that length.
    out.reserve(lines * 260);
    // The participant ID is 10000000 plus the index, so participant 3 gives "10000003", and every
    // file carries its own ID.
    const QByteArray sid = QByteArray::number(10000000 + participant);
    for (int i = 0; i < lines; ++i) {
        const QByteArray date =
            QByteArray::number(1 + (i / 2000) % 28).rightJustified(2, '0') + "/03/2018 14:07:09";
        const QByteArray n = QByteArray::number(i + 1);
        // kind = i % 10 fixes the mix in each ten lines: four game lines (0-3), four dot-probe
        // lines (4-7, with kind 7 tagged IDEODP), one dpsummary line (8) and one GAMBLE line (9).
        const int kind = i % 10;
        if (kind < 4) { // attention-training game, 79 fields
            QByteArray l = n + "," + sid + ",ABC,1," + date + ",15.56,POSANSRA,happy,sad,1,1,2,100,1,1,";
            l += QByteArray::number(25 + i % 10) + ",0,0.92,120,-1,-1,-1,0,0,0,0," + QByteArray::number(i) +
                 "," + QByteArray::number(300 + i % 400);
            // The loop bounds count fields. Twenty-eight fields are written so far, 19 zeros bring
            // the line to 47, the four decimals bring it to 51, and the 28 "0.00" fields below
            // bring it to 79.
            for (int f = 28; f < 47; ++f)
                l += ",0";
            l += ",-12.50,20.25,3.00,1.00";
            for (int f = 51; f < 79; ++f)
                l += ",0.00";
            out += l + "\r\n";
        } else if (kind < 8) { // dot probe, 20 fields
            // These lines have 20 fields, and the line number appears twice. The three 1-or-2
            // fields repeat every 2, 4 and 6 lines, from i % 2, (i / 2) % 2 and (i / 3) % 2.
            out += n + "," + n + "," + sid + ",ABC,1," + date + ",15.56," + QByteArray::number(2 + i % 3) +
                   ",pic1,pic2," + QByteArray::number(1 + i % 2) + "," + QByteArray::number(1 + (i / 2) % 2) +
                   "," + QByteArray::number(1 + (i / 3) % 2) + ",100," + QByteArray::number(200 + i % 900) +
                   (kind == 7 ? ",IDEODP" : ",DPTRAINN") + ",5000,1,0,500\r\n";
        } else if (kind == 8) {
            // Unlike the other kinds, this date uses dashes and underscores, and the trailing
            // comma leaves an empty last field before CRLF.
            out += n + ",dpsummary," + sid + ",ABC,1,05-03-2018 14_07_09,15.56,3,400.00,12,13,\r\n";
        } else {
            out += n + "," + sid + ",ABC,1," + date + ",15.56,0,0,0,0,0,0,0,0,GAMBLE,1,2,3\r\n";
        }
    }
    return out;
}

// Processor time of this thread: steadier than the wall clock on a shared machine.
double cpuSeconds() {
    // Only the calling thread's processor time is counted, so work done on other threads is
    // excluded from every timing in main.
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

long peakRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // On Linux, ru_maxrss is in kilobytes; callers divide by 1024 to print MB.
    return u.ru_maxrss;
}

struct ChildRun {
    // -1 means the run never completed, because fork or wait failed. streamingSideBySide also
    // reads -1 as "no best run yet".
    double seconds = -1; // processor time (user + system): the machine is shared
    long peakKb = 0;     // the child's peak resident memory
    // Holds the exit code. It is -1 when the child ended by a signal or was never waited for, and
    // 127 when exec failed in the child.
    int status = -1;
};

// Runs a program to its end (output discarded), with its processor time and peak memory.
ChildRun runChild(const std::vector<std::string> &argv) {
    ChildRun r;
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Only the child reaches this branch. Its stdout and stderr go to /dev/null so the
        // measured program's output does not mix with the printed table.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(args[0], args.data());
        // _exit skips the copied stdio buffers and atexit handlers of the parent; the caller sees
        // 127 as a failed run.
        _exit(127);
    }
    int status = 0;
    rusage u{};
    // wait4 returns the usage of this child alone. It is not the cumulative RUSAGE_CHILDREN, which
    // would fold earlier runs together.
    if (pid < 0 || wait4(pid, &status, 0, &u) < 0) return r;
    r.seconds =
        double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    r.peakKb = u.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// "vesk --analyze" on one large decrypted export beside awk counting its fields:
// processor time and peak memory of each, in the same run.
void streamingSideBySide(const QString &dirPath, int megabytes) {
    const QString big = QDir(dirPath).filePath(QStringLiteral("large.txt"));
    {
        QFile f(big);
        if (!f.open(QIODevice::WriteOnly)) return;
        // Whole 20000-line exports, each with a new participant ID, are appended until the target
        // size is reached, so the last export can take the file past it.
        for (int p = 0; f.size() < qint64(megabytes) * 1024 * 1024; ++p)
            f.write(makeExport(p, 20000));
    }
    // The real size, which may exceed the target, feeds both the MB/s figures and the memory
    // ratio.
    const qint64 bytes = QFileInfo(big).size();
    const std::string vesk = VESK_BINARY_DIR "/vesk";
    const std::string out = QDir(dirPath).filePath(QStringLiteral("out")).toStdString();
    ChildRun bestVesk, bestAwk;
    // Each of the three rounds runs awk, then vesk. The lowest processor time wins, and the peak
    // memory printed is that of the same fastest run, not the highest peak.
    for (int rep = 0; rep < 3; ++rep) {
        const ChildRun a = runChild({"awk", "-F,", "{n+=NF} END{print n}", big.toStdString()});
        const ChildRun v =
            runChild({vesk, "--analyze", "--type", "3", "--decrypted", out, big.toStdString()});
        // One failure abandons the whole comparison. Here -1 means a signal, or a fork or wait
        // failure.
        if (a.status != 0 || v.status != 0) {
            std::printf("  streaming: awk or vesk failed (status %d, %d)\n", a.status, v.status);
            return;
        }
        if (bestAwk.seconds < 0 || a.seconds < bestAwk.seconds) bestAwk = a;
        if (bestVesk.seconds < 0 || v.seconds < bestVesk.seconds) bestVesk = v;
        // The vesk output folder is removed after each round so the next run writes into a fresh
        // folder.
        QDir(QString::fromStdString(out)).removeRecursively();
    }
    const double mb = bytes / 1e6;
    std::printf("  one file of %.0f MB, best of 3 (processor time of the process):\n", mb);
    std::printf("    awk -F, '{n+=NF}':          %7.2f s  %7.1f MB/s  peak %5ld MB\n", bestAwk.seconds,
                mb / bestAwk.seconds, bestAwk.peakKb / 1024);
    std::printf("    vesk --analyze --type 3:     %7.2f s  %7.1f MB/s  peak %5ld MB (%.2f x the file)\n",
                bestVesk.seconds, mb / bestVesk.seconds, bestVesk.peakKb / 1024,
                bestVesk.peakKb * 1024.0 / double(bytes));
    std::printf("    throughput ratio vesk/awk: %.2f (goal: at least 1); peak memory ratio to the file: %.2f "
                "(goal: at most 2)\n",
                bestAwk.seconds / bestVesk.seconds, bestVesk.peakKb * 1024.0 / double(bytes));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The defaults are 40 files of 25000 lines, one million lines in all; a non-numeric argument
    // reads as 0.
    const int files = argc > 1 ? std::atoi(argv[1]) : 40;
    const int linesPerFile = argc > 2 ? std::atoi(argv[2]) : 25000;
    // The exports live in a QTemporaryDir and are removed when main returns.
    QTemporaryDir dir;
    QStringList paths;
    for (int p = 0; p < files; ++p) {
        const QString path = dir.filePath(QStringLiteral("p%1.txt").arg(p));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        f.write(makeExport(p, linesPerFile));
        paths << path;
    }
    // Kept as a double so the lines-per-second divisions below are done in floating point.
    const double total = double(files) * linesPerFile;

    // Baseline: read each file, decode the text, split it into lines and fields.
    auto baseline = [&] {
        // The field count is returned so the splitting is not dead work, and -1 reports a file
        // that would not open.
        qint64 fieldsSeen = 0;
        // One Fields object is reused for every line of every file.
        Fields f;
        for (const QString &p : paths) {
            QFile file(p);
            if (!file.open(QIODevice::ReadOnly)) return qint64(-1);
            const QString text = QString::fromUtf8(file.readAll());
            for (QStringView line : splitLines(text)) {
                f.split(line);
                fieldsSeen += f.size();
            }
        }
        return fieldsSeen;
    };
    // The analysis: the same reading, then routing, summaries, flushes and the final save.
    QTemporaryDir out;
    double lastSave = 0;
    auto analysis = [&] {
        AnalysisOptions o;
        o.type = DataType::Txt;
        o.outputDir = out.path();
        AnalysisCore core(o);
        core.clear();
        for (const QString &p : paths)
            if (!core.parseFile(p)) return -1;
        // The final save is timed on its own so it can be taken out of the analysis time below.
        const double s = cpuSeconds();
        core.save();
        lastSave = cpuSeconds() - s;
        // The whole output folder is removed and then recreated, so each round saves into an empty
        // folder.
        QDir(out.path()).removeRecursively();
        QDir().mkpath(out.path());
        // Returns the flush count, or -1 as soon as any file fails to parse.
        return core.flushCount();
    };

    // The 1e30 start values make the first round's times the best so far.
    double bestBase = 1e30, bestAnalysis = 1e30, bestSave = 1e30;
    int flushes = 0;
    // Each round runs the baseline and then the analysis, so both see the same machine load; the
    // best of five is kept.
    for (int rep = 0; rep < 5; ++rep) {
        double t = cpuSeconds();
        if (baseline() < 0) return 1;
        bestBase = std::min(bestBase, cpuSeconds() - t);
        t = cpuSeconds();
        flushes = analysis();
        if (flushes < 0) return 1;
        const double whole = cpuSeconds() - t;
        // bestSave is taken from the same round as bestAnalysis, so the subtraction below uses one
        // consistent round.
        if (whole < bestAnalysis) {
            bestAnalysis = whole;
            bestSave = lastSave;
        }
    }
    std::printf(
        "analysis_bench: %d files x %d lines = %.0f lines (processor time of this thread, best of 5)\n",
        files, linesPerFile, total);
    std::printf("  read and split only:   %8.3f s  %10.0f lines/s\n", bestBase, total / bestBase);
    std::printf("  read, route, summarise, %d flush(es) and final save: %8.3f s  %10.0f lines/s (final save "
                "%.3f s)\n",
                flushes, bestAnalysis, total / bestAnalysis, bestSave);
    std::printf("  ratio analysis/baseline time: %.2f; routing and summaries alone (analysis - baseline - "
                "final save): %.0f lines/s\n",
                bestAnalysis / bestBase, total / std::max(1e-9, bestAnalysis - bestBase - bestSave));
#ifdef BENCH_WITH_CIPHER
    // The same exports enciphered: decoding alone against decoding and analysing.
    QStringList cdats;
    for (const QString &p : paths) {
        QFile in(p);
        if (!in.open(QIODevice::ReadOnly)) return 1;
        // Each .cdat is written beside its source export, with .txt replaced by .cdat.
        const QString c = QString(p).replace(QStringLiteral(".txt"), QStringLiteral(".cdat"));
        QFile outFile(c);
        if (!outFile.open(QIODevice::WriteOnly)) return 1;
        outFile.write(
            vesk::cdat::encryptText(QString::fromUtf8(in.readAll()), vesk::cdat::exportPassphrase()));
        cdats << c;
    }
    // Counting starts here, so the figure covers only the reads in the loop below.
    const int derivationsBefore = vesk::cdat::keyDerivations();
    double bestDecode = 1e30, bestDecodeAnalyse = 1e30;
    // Each round reads every file twice, once through readFile and once through analyze, so three
    // rounds make the six reads the printout names.
    for (int rep = 0; rep < 3; ++rep) {
        AnalysisOptions o;
        o.type = DataType::ANS;
        o.outputDir = out.path();
        AnalysisCore core(o);
        double t = cpuSeconds();
        for (const QString &c : cdats) {
            QString text, error;
            if (!core.readFile(c, text, error)) return 1;
        }
        bestDecode = std::min(bestDecode, cpuSeconds() - t);
        t = cpuSeconds();
        // A nonzero result from analyze ends the bench with status 1.
        if (core.analyze(cdats) != 0) return 1;
        bestDecodeAnalyse = std::min(bestDecodeAnalyse, cpuSeconds() - t);
        QDir(out.path()).removeRecursively();
        QDir().mkpath(out.path());
    }
    std::printf("  .cdat decode only:      %8.3f s  %10.0f lines/s\n", bestDecode, total / bestDecode);
    std::printf("  .cdat decode and analyse: %8.3f s  %10.0f lines/s (ratio %.2f)\n", bestDecodeAnalyse,
                total / bestDecodeAnalyse, bestDecodeAnalyse / bestDecode);
    std::printf(
        "  key derivations while reading %lld files 6 times (after the first, cached for the process): %d\n",
        static_cast<long long>(cdats.size()), vesk::cdat::keyDerivations() - derivationsBefore);
#endif
    // This is the peak over every phase so far in this process, not over any one phase.
    std::printf("  peak resident memory: %ld MB\n", peakRssKb() / 1024);
    // The large file defaults to 200 MB and is written into the same temporary folder as the
    // exports.
    streamingSideBySide(dir.path(), argc > 3 ? std::atoi(argv[3]) : 200);
    return 0;
}
