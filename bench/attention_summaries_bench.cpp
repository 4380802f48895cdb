// "Get summaries" over a folder of game files: walking the tree, decoding every
// file into a record of its own, the bias measures and the level matrix. Baseline,
// measured in the same run: reading and deciphering the same files and nothing
// else, the least work a summary must do. The key is derived once per process.
#include "curriculum/cdatcipher.h"
#include "tasks/attention/gamestore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace vesk;
using namespace vesk::attention;

namespace {

double medianMs(int repeats, const std::function<void()> &work) {
    std::vector<double> t;
    for (int r = 0; r < repeats; ++r) {
        QElapsedTimer timer;
        timer.start();
        work();
        t.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

GameFile game(int i) {
    GameFile g;
    g.sid = "12";
    g.sida = "ABC";
    g.level = i % 60;
    g.trials = 240 * i;
    g.points = 10 * i;
    g.version = "15.56";
    g.biasType = QString::number(i % 7);
    g.date = QDateTime(QDate(2026, 1, 1), QTime(10, 0)).addSecs(3600LL * i);
    for (size_t k = 1; k <= 12; ++k) {
        g.words.neutral.mean[k] = 500 + i % 17 + static_cast<double>(k);
        g.words.threat.mean[k] = 520 + i % 13 + static_cast<double>(k);
        g.words.positive.mean[k] = 480 + i % 11 + static_cast<double>(k);
        g.congruent.neutral.mean[k] = 600 + static_cast<double>(k);
        g.incongruent.neutral.mean[k] = 700 + static_cast<double>(k);
    }
    for (int p = 1; p <= WordSet::kWords; ++p)
        g.wordSet.setWord(p, QStringLiteral("word%1").arg(p));
    return g;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir dir;
    qputenv("VESK_HOME", dir.path().toUtf8());
    const QString phrase = gamePassphrase();
    QElapsedTimer kdf;
    kdf.start();
    (void)cdat::seal("warm-up", phrase); // the one key derivation of the process
    const double kdfMs = static_cast<double>(kdf.nsecsElapsed()) / 1e6;

    // Ten sessions' folders, files spread over them.
    for (int i = 0; i < files; ++i) {
        const QString folder = dir.filePath(QStringLiteral("games/s%1").arg(i % 10));
        QDir().mkpath(folder);
        if (!writeGameFile(QStringLiteral("%1/12ABC_%2.cgm").arg(folder).arg(i), game(i))) std::abort();
    }
    const QString root = dir.filePath("games");
    const QStringList list = findGameFiles(root);
    if (list.size() != files) std::abort();

    const double baselineMs = medianMs(repeats, [&] {
        for (const QString &path : list) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) std::abort();
            if (!cdat::decryptHex(f.readAll(), phrase).ok()) std::abort();
        }
    });
    SummaryOptions o;
    o.sid = "12";
    o.sida = "ABC";
    o.passphrase = phrase;
    const double summaryMs = medianMs(repeats, [&] {
        const SummaryResult r = summarizeGames(findGameFiles(root), o);
        if (static_cast<int>(r.matrix.size()) != files) std::abort();
    });

    std::printf("%d game files in 10 folders; median of %d runs; one key derivation took %.0f ms "
                "(derivations in this process: %d).\n\n",
                files, repeats, kdfMs, cdat::keyDerivations());
    std::printf("| Work | ms | per file (us) | ratio to baseline |\n|---|---|---|---|\n");
    std::printf("| baseline: read and decipher every file | %.1f | %.1f | 1.00 |\n", baselineMs,
                baselineMs * 1000 / files);
    std::printf("| Get summaries: walk, decode, measures, level matrix | %.1f | %.1f | %.2f |\n", summaryMs,
                summaryMs * 1000 / files, summaryMs / baselineMs);
    return 0;
}
