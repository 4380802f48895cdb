// BIDS writing against the analysis on the same exports, in the same run: a dry
// run of the demo study gives one real participant's trial lines, which are
// copied to N participants x 12 sessions (participant number and session changed)
// and enciphered as each participant's export; then "vesk --analyze" and
// "vesk --bids" read the same folder. Processor time of each child, best of R.
// Usage: bids_bench [participants] [repeats]
#include "analysis/analysiscore.h"
#include "app/settings.h"
#include "curriculum/cdatcipher.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace vesk;

namespace {

// Result of one child run. The defaults stay when fork or wait fails: seconds -1 and status -1,
// and main treats any nonzero status as a failure.
struct ChildRun {
    double seconds = -1; // processor time (user + system): the machine is shared
    // Taken from ru_maxrss, which Linux reports in kilobytes; it is divided by 1024 when printed
    // as MB.
    long peakKb = 0;
    int status = -1;
};

// The child is started with fork and execvp rather than QProcess so that wait4 can return the
// resource usage of that one child. Its processor time therefore excludes this process and any
// other children.
ChildRun runChild(const std::vector<std::string> &argv) {
    ChildRun r;
    std::vector<char *> args;
    // execvp wants non-const char pointers. The strings stay alive because argv is held by
    // reference until the call returns.
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    // execvp requires the argument array to end with a null pointer.
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child's stdout and stderr go to /dev/null so its output does not mix with the
        // benchmark's table.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(args[0], args.data());
        // Reached only if execvp fails. _exit skips the atexit handlers and stdio buffers copied
        // from the parent. The status 127 makes the caller report a failure.
        _exit(127);
    }
    int status = 0;
    rusage u{};
    // A failed fork or wait returns r unchanged, so status stays -1.
    if (pid < 0 || wait4(pid, &status, 0, &u) < 0) return r;
    // Seconds and microseconds are summed separately. For example, user time of 1 s and 700000 us
    // plus system time of 0 s and 400000 us gives 1 + 1.1 = 2.1 s.
    r.seconds =
        double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    r.peakKb = u.ru_maxrss;
    // A child ended by a signal has no exit code and is reported as -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Used only for the untimed setup steps. It fails on a timeout (30 minutes by default) or a
// nonzero exit code, and prints the child's stderr.
bool run(const QString &program, const QStringList &args, int timeoutMs = 1800000) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed:\n%s\n", qPrintable(program), qPrintable(args.join(' ')),
                     p.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The game's trial lines of one participant's run, from the dry run's export.
QStringList dryRunTrialLines(const QString &dryOut) {
    QStringList exports;
    for (const QString &f : analysis::findDataFiles(dryOut, QStringLiteral("cdat")))
        exports << f;
    QStringList lines;
    for (const QString &path : exports) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        QString problem;
        // The pass phrase depends on the home directory, so main must call setHomeDir before this
        // function.
        const QString text = cdat::decryptToText(f.readAll(), cdat::exportPassphrase(), &problem);
        // A file that cannot be deciphered is skipped without a message. If every file fails, the
        // list is empty and main stops.
        if (!problem.isEmpty()) continue;
        analysis::Fields fields;
        // One Fields object is reused for every line. Only lines routed To with kind Ans are kept,
        // and a duplicate line is kept only once.
        for (QStringView l : analysis::splitLines(text)) {
            fields.split(l);
            const analysis::Routing r = analysis::routeLine(fields);
            if (r.route == analysis::Route::To && r.kind == analysis::Kind::Ans &&
                !lines.contains(l.toString()))
                lines << l.toString();
        }
    }
    return lines;
}

// Rows of every beh table under dir (header lines not counted).
qint64 behRows(const QString &dir) {
    qint64 rows = 0;
    QDirIterator it(dir, {QStringLiteral("*_beh.tsv")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // Returns -1, which never equals the expected count, so main reports the mismatch.
        if (!f.open(QIODevice::ReadOnly)) return -1;
        // One header line per file is subtracted. This assumes every row ends with a newline:
        // "h\nr\nr\nr\n" has 4 newlines, which gives 3 rows.
        rows += f.readAll().count('\n') - 1;
    }
    return rows;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Defaults are 500 participants and 3 repeats. atoi gives 0 for text that is not a number.
    const int participants = argc > 1 ? std::atoi(argv[1]) : 500;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 3;
    constexpr int kSessions = 12;
    const QString vesk = QStringLiteral(VESK_BINARY_DIR "/vesk");
    // The temporary directory, with every study, export and output under it, is removed when dir
    // goes out of scope.
    QTemporaryDir dir;
    const QString demo = dir.filePath(QStringLiteral("demo"));
    const QString dry = dir.filePath(QStringLiteral("dry"));
    // Setup: first make the demo study, then run one dry run of programme 3003 with one
    // participant and seed 1 into dry. The trial lines are taken from that dry run.
    if (!run(vesk, {QStringLiteral("--create-demo"), demo}) ||
        !run(vesk, {QStringLiteral("--home"), demo, QStringLiteral("--dry-run"),
                    QStringLiteral("--programme"), QStringLiteral("3003"), QStringLiteral("--participants"),
                    QStringLiteral("1"), QStringLiteral("--seed"), QStringLiteral("1"), dry}))
        return 1;
    setHomeDir(demo); // the demo study's export pass phrase
    const QStringList trial = dryRunTrialLines(dry);
    if (trial.isEmpty()) {
        std::fprintf(stderr, "bids_bench: the dry run left no trial lines of the game\n");
        return 1;
    }

    // Every participant's export: the run once per session, numbers and dates changed.
    const QString exports = dir.filePath(QStringLiteral("exports"));
    QDir().mkpath(exports);
    qint64 lines = 0;
    for (int p = 0; p < participants; ++p) {
        // Participant numbers start at 91000000; for example, p = 7 gives 91000007.
        const QString sid = QString::number(91000000 + p);
        QStringList text;
        // The total is participants × 12 × trial.size(). For example, 500 participants and 40
        // lines per run give 240000 lines.
        for (int s = 1; s <= kSessions; ++s)
            for (const QString &l : trial) {
                // Precondition: each trial line has at least five comma-separated fields, and
                // field 4 begins with a 10-character date.
                QStringList f = l.split(QLatin1Char(','));
                f[1] = sid;
                f[3] = QString::number(s);
                // Only the date's first 10 characters are replaced, so the rest of the field is
                // kept. Session 3 gives "03/03/2026" followed by the original remainder.
                f[4] = QStringLiteral("%1/03/2026").arg(s, 2, 10, QLatin1Char('0')) + f[4].mid(10);
                text << f.join(QLatin1Char(','));
                ++lines;
            }
        // Each participant gets one file named after the participant number.
        QFile out(QDir(exports).filePath(sid + QStringLiteral("DRY_01-03-26_10_00_00.cdat")));
        // Lines are joined with CRLF, with no terminator after the last line.
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(cdat::encryptText(text.join(QStringLiteral("\r\n")), cdat::exportPassphrase())) < 0)
            return 1;
    }
    std::printf(
        "bids_bench: %d participants x %d sessions, %lld trial lines (%lld per run, from the dry run)\n",
        participants, kSessions, static_cast<long long>(lines), static_cast<long long>(trial.size()));

    const std::string home = demo.toStdString(), in = exports.toStdString();
    ChildRun analyze, bids;
    for (int r = 0; r < repeats; ++r) {
        // Each repeat writes to its own folders, and they are removed at the end of the repeat.
        // The next repeat therefore starts empty and the disk never holds every repeat's output.
        const std::string outA = dir.filePath(QStringLiteral("analyze%1").arg(r)).toStdString();
        const std::string outB = dir.filePath(QStringLiteral("bids%1").arg(r)).toStdString();
        // The two commands alternate on the same input folder, so disk caching and machine load
        // affect both alike.
        const ChildRun a = runChild({vesk.toStdString(), "--home", home, "--analyze", outA, in});
        const ChildRun b = runChild({vesk.toStdString(), "--home", home, "--bids", outB, in});
        if (a.status != 0 || b.status != 0) {
            std::fprintf(stderr, "bids_bench: --analyze or --bids failed (status %d, %d)\n", a.status,
                         b.status);
            return 1;
        }
        // The dataset must hold every trial line once, or the time means nothing.
        const qint64 rows = behRows(QString::fromStdString(outB));
        if (rows != lines) {
            std::fprintf(stderr, "bids_bench: the dataset holds %lld trial rows, the exports %lld\n",
                         static_cast<long long>(rows), static_cast<long long>(lines));
            return 1;
        }
        // The best (lowest) time is kept, together with the peak memory of that same run.
        if (analyze.seconds < 0 || a.seconds < analyze.seconds) analyze = a;
        if (bids.seconds < 0 || b.seconds < bids.seconds) bids = b;
        QDir(QString::fromStdString(outA)).removeRecursively();
        QDir(QString::fromStdString(outB)).removeRecursively();
    }
    std::printf("  best of %d, processor time of the process:\n", repeats);
    std::printf("    vesk --analyze: %7.2f s  peak %5ld MB\n", analyze.seconds, analyze.peakKb / 1024);
    std::printf("    vesk --bids:    %7.2f s  peak %5ld MB\n", bids.seconds, bids.peakKb / 1024);
    // If the analysis time were zero, this ratio would not be finite.
    std::printf("  ratio bids/analyze time: %.2f (goal: under 2)\n", bids.seconds / analyze.seconds);
    return 0;
}
