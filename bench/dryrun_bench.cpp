// The dry run of every programme against the dry run of one (3003, the README's
// example), both on a fresh demo study, with the same participants and seed, in
// the same run: the wall time of each, their ratio, and whether the whole run
// fits CI's budget. A run that ends in problems still counts its time, and is
// said so, because a fault found is what the dry run is for.
//
//   dryrun_bench [--participants K] [--seed S] [--budget-seconds B]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

struct Timed {
    double seconds = 0;
    int exitCode = -1;
    QString tail; // the report's closing line
};

Timed timeDryRun(const QString &vesk, const QString &demo, const QString &programme, int participants,
                 int seed, const QString &out) {
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer t;
    t.start();
    p.start(vesk, {QStringLiteral("--home"), demo, QStringLiteral("--dry-run"), QStringLiteral("--programme"),
                   programme, QStringLiteral("--participants"), QString::number(participants),
                   QStringLiteral("--seed"), QString::number(seed), out});
    p.waitForFinished(-1);
    Timed r;
    r.seconds = t.nsecsElapsed() / 1e9;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &l : lines)
        if (l.startsWith(QLatin1String("Tasks: "))) r.tail = l;
    return r;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int participants = 1, seed = 1; // as CI runs it
    double budget = 600;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--participants"))
            participants = args[++i].toInt();
        else if (args[i] == QLatin1String("--seed"))
            seed = args[++i].toInt();
        else if (args[i] == QLatin1String("--budget-seconds"))
            budget = args[++i].toDouble();
    }
    const QString vesk = QStringLiteral(VESK_BINARY_DIR "/vesk");
    QTemporaryDir dir;
    const QString demo = dir.filePath(QStringLiteral("demo"));
    QProcess make;
    make.start(vesk, {QStringLiteral("--create-demo"), demo});
    if (!make.waitForFinished(300000) || make.exitCode() != 0) {
        std::fprintf(stderr, "dryrun_bench: the demo study could not be made\n");
        return 2;
    }
    const Timed one = timeDryRun(vesk, demo, QStringLiteral("3003"), participants, seed, dir.filePath("one"));
    const Timed all = timeDryRun(vesk, demo, QStringLiteral("all"), participants, seed, dir.filePath("all"));
    if (one.seconds <= 0 || one.exitCode < 0 || all.exitCode < 0) {
        std::fprintf(stderr, "dryrun_bench: a dry run did not finish (exit %d, %d)\n", one.exitCode,
                     all.exitCode);
        return 2;
    }
    std::printf("participants %d, seed %d\n", participants, seed);
    std::printf("one programme (3003): %.1f s, exit %d; %s\n", one.seconds, one.exitCode,
                qPrintable(one.tail));
    std::printf("every programme:      %.1f s, exit %d; %s\n", all.seconds, all.exitCode,
                qPrintable(all.tail));
    std::printf("ratio every/one: %.1f; budget %.0f s: %s\n", all.seconds / one.seconds, budget,
                all.seconds <= budget ? "fits" : "EXCEEDED");
    return all.seconds <= budget ? 0 : 1;
}
