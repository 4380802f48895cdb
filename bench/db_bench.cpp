// Cost of storing one trial: the run record stores the line in the enciphered
// study (its trial journal, one durable transaction), against a plain insert of
// the same line into an unenciphered SQLite table with the same durability
// (WAL, synchronous=FULL, one transaction per row), both in the same run and on
// the same disk. Early and late trials are timed apart: the cost must not grow
// with the run.
#include "data/dataset.h"
#include "data/runrecord.h"
#include "data/study.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vesk::db;

namespace {
QString trialLine(int trial) {
    // A typical line: about 90 characters of numbers and a word.
    return QStringLiteral("%1,POSA,12345678,ABC,1502,%2,%3,1,0,angry01,neutral02,left,%4,%5,0.873,15.56")
        .arg(trial)
        .arg(300 + trial % 211)
        .arg(trial % 2)
        .arg(500 + trial % 37)
        .arg(1000 + trial % 101);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Microseconds per trial for trials [from, to) of one run of `trials` trials.
struct Timing {
    std::vector<double> early, late;
};

// flush=false turns the disk flush off on both sides, leaving the layer's own cost.
Timing plainInserts(const QString &dir, int trials, int lateFrom, bool flush) {
    Database db;
    db.setFileName(
        QDir(dir).filePath(flush ? QStringLiteral("plain.db") : QStringLiteral("plain-noflush.db")));
    if (!db.connect(true) || !db.exec(QStringLiteral("CREATE TABLE trials (line TEXT)")) ||
        (!flush && !db.exec(QStringLiteral("PRAGMA synchronous=OFF")))) {
        std::fprintf(stderr, "plain database: %s\n", qPrintable(db.lastError()));
        std::exit(1);
    }
    Timing t;
    QElapsedTimer timer;
    for (int i = 1; i <= trials; ++i) {
        timer.start();
        Statement q(db, QStringLiteral("INSERT INTO trials (line) VALUES (?1)"));
        q.bind(1, trialLine(i));
        if (!q.run()) std::exit(1);
        const double us = timer.nsecsElapsed() / 1e3;
        if (i <= 100)
            t.early.push_back(us);
        else if (i >= lateFrom)
            t.late.push_back(us);
    }
    return t;
}

Timing runRecord(const QString &dir, int trials, int lateFrom, bool flush) {
    QString error;
    const QString study =
        QDir(dir).filePath(flush ? QStringLiteral("study") : QStringLiteral("study-noflush"));
    if (!createStudy(study, &error, "bench-password")) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(1);
    }
    Database db;
    db.setFileName(QDir(study).filePath(QLatin1String(kMainFile)));
    db.setPassword("bench-password");
    if (!db.connect() || (!flush && !db.exec(QStringLiteral("PRAGMA synchronous=OFF")))) std::exit(1);
    Dataset assess;
    assess.setDatabase(&db);
    assess.setTableName(QStringLiteral("assess"));
    RunRecord run(&assess);
    RunContext context;
    context.sid = 12345678;
    context.sida = QStringLiteral("ABC");
    context.session = 1502;
    context.veskver = 15.56;
    if (!run.begin(context)) std::exit(1);
    Timing t;
    QElapsedTimer timer;
    for (int i = 1; i <= trials; ++i) {
        const QString line = trialLine(i);
        timer.start();
        if (!run.addTrial(line)) std::exit(1);
        const double us = timer.nsecsElapsed() / 1e3;
        if (i <= 100)
            t.early.push_back(us);
        else if (i >= lateFrom)
            t.late.push_back(us);
    }
    run.finish();
    return t;
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int trials = argc > 1 ? std::max(200, std::atoi(argv[1])) : 1000;
    const int lateFrom = trials - 99;
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/db-bench-XXXXXX"));
    QDir().mkpath(dir.filePath(QStringLiteral("a")));
    QDir().mkpath(dir.filePath(QStringLiteral("b")));
    auto join = [](std::vector<double> a, const std::vector<double> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::printf(
        "Two runs of %d trials each, every trial its own transaction; the same line on both sides.\n\n",
        trials);
    std::printf("| per trial (median us) | trials 1-100 | trials %d-%d |\n|---|---|---|\n", lateFrom, trials);
    double ratio[2][2] = {};
    for (bool flush : {true, false}) {
        // Interleaved so that disk load hits both alike.
        const Timing plainA = plainInserts(dir.filePath(QStringLiteral("a")), trials, lateFrom, flush);
        const Timing runA = runRecord(dir.filePath(QStringLiteral("a")), trials, lateFrom, flush);
        const Timing plainB = plainInserts(dir.filePath(QStringLiteral("b")), trials, lateFrom, flush);
        const Timing runB = runRecord(dir.filePath(QStringLiteral("b")), trials, lateFrom, flush);
        const double pe = median(join(plainA.early, plainB.early)),
                     pl = median(join(plainA.late, plainB.late));
        const double re = median(join(runA.early, runB.early)), rl = median(join(runA.late, runB.late));
        const char *how = flush ? "durable (WAL, synchronous=FULL)" : "no disk flush (synchronous=OFF)";
        std::printf("| plain SQLite insert, %s: baseline | %.1f | %.1f |\n", how, pe, pl);
        std::printf("| run record trial, enciphered, %s | %.1f | %.1f |\n", how, re, rl);
        ratio[flush ? 0 : 1][0] = pe > 0 ? re / pe : 0;
        ratio[flush ? 0 : 1][1] = pl > 0 ? rl / pl : 0;
    }
    std::printf("\nratio run record / baseline, durable: %.2f (trials 1-100), %.2f (trials %d-%d)\n",
                ratio[0][0], ratio[0][1], lateFrom, trials);
    std::printf("ratio run record / baseline, no flush: %.2f (trials 1-100), %.2f (trials %d-%d)\n",
                ratio[1][0], ratio[1][1], lateFrom, trials);
    return 0;
}
