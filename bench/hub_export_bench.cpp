// The hub's export from the study database: 100 runs of 1,000 trial lines in
// "assess" plus 1,000 summary rows, read through the database container's datasets,
// assembled, compressed, enciphered and written as a .cdat file. Baseline, in the
// same run: compressing and writing the same inner text without encryption.
#include "app/settings.h"
#include "curriculum/cdatcipher.h"
#include "curriculum/cdatexport.h"
#include "curriculum/studyexport.h"
#include "data/dataset.h"
#include "data/dbform.h"
#include "data/study.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>
#include <zlib.h>

namespace {

double medianMs(int repeats, const std::function<void()> &work) {
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void writeFile(const QString &path, const QByteArray &data) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) std::abort();
}

} // namespace

int main(int argc, char **argv) {
    // The offscreen platform lets QApplication start without a display, so the bench runs
    // headless.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The number of runs comes from the first argument and the timing repeats from the second,
    // with defaults of 100 and 5; a non-numeric argument gives 0 through atoi.
    const int runs = argc > 1 ? std::atoi(argv[1]) : 100;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir dir;
    // The home directory points into the temporary directory before the study is created, so the
    // study and its settings are removed along with it.
    vesk::setHomeDir(dir.path());
    QString error;
    if (!vesk::db::createStudy(dir.path(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TDBform dbform;
    // A fixed seed fills the same values on every run. Odd columns draw from 180 to 1400, and even
    // columns draw from 1 to 240.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> rt(180, 1400), pic(1, 240);
    vesk::db::Dataset &assess = *dbform.ABSTable2;
    assess.open();
    for (int r = 0; r < runs; ++r) {
        QString faces;
        for (int t = 0; t < 1000; ++t) {
            // Each line holds the trial number, the participant code, ABC, r % 12 + 1 (so r = 13
            // gives 2) and a fixed timestamp, then 40 numbers that alternate between pic and rt.
            QString line = QStringLiteral("%1,%2,ABC,%3,05/03/2018 14:07:09,15.56,POSA")
                               .arg(t + 1)
                               .arg(12345678)
                               .arg(r % 12 + 1);
            for (int f = 0; f < 40; ++f)
                line += QLatin1Char(',') + QString::number(f % 2 ? rt(rng) : pic(rng));
            // Lines end in CRLF, and one run's 1,000 lines go into the single "faces" field of one
            // assess row.
            faces += line + QStringLiteral("\r\n");
        }
        assess.append();
        assess.fieldByName("sid").setInteger(12345678);
        assess.fieldByName("faces").setString(faces);
        assess.post();
    }
    vesk::db::Dataset &summary = *dbform.ABSTable16;
    summary.open();
    // The 1,000 summary rows cycle accuracy through 50 to 99 and level through 0 to 59.
    for (int r = 0; r < 1000; ++r) {
        summary.append();
        summary.fieldByName("sid").setInteger(12345678);
        summary.fieldByName("accuracy").setFloat(50 + r % 50);
        summary.fieldByName("level").setInteger(r % 60);
        summary.post();
    }
    const QString phrase = vesk::cdat::exportPassphrase();
    // The sealed output is discarded; this call comes before any timing, so the timed exports
    // below do not pay for the key derivation.
    vesk::cdat::seal("warm-up", phrase); // the one key derivation of the process

    // The inner text is built once, outside the timing, to size the report in MiB and to feed the
    // baseline the same bytes.
    const QString inner =
        vesk::cdat::buildInnerText(vesk::hub::readStudyExport(dbform.study()), vesk::cdat::lineKey());
    const QByteArray innerBytes = inner.toUtf8();
    const double mb = innerBytes.size() / (1024.0 * 1024.0);

    const double readMs = medianMs(repeats, [&] { (void)vesk::hub::readStudyExport(dbform.study()); });
    // Each timed export reads the tables again, so exportMs includes the cost that readMs measures
    // on its own.
    const double exportMs = medianMs(repeats, [&] {
        const auto data = vesk::hub::readStudyExport(dbform.study());
        const auto written =
            vesk::cdat::exportStudy(data, "12345678", "ABC", QDateTime::currentDateTime(), dir.path());
        if (!written.ok()) std::abort();
    });
    const double baselineMs = medianMs(repeats, [&] {
        // compressBound gives the worst-case packed size, so the buffer is always large enough;
        // compress2 then sets size to the real length, and resize trims the buffer to it.
        uLongf size = compressBound(uLong(innerBytes.size()));
        QByteArray packed(qsizetype(size), Qt::Uninitialized);
        compress2(reinterpret_cast<Bytef *>(packed.data()), &size,
                  reinterpret_cast<const Bytef *>(innerBytes.constData()), uLong(innerBytes.size()),
                  Z_DEFAULT_COMPRESSION);
        packed.resize(qsizetype(size));
        // Every repeat overwrites the same plain.z file.
        writeFile(dir.filePath("plain.z"), packed);
    });

    std::printf("Study database with %d trial lines in %d runs and 1,000 summary rows: inner text %.1f MiB; "
                "median of %d runs.\n\n",
                runs * 1000, runs, mb, repeats);
    std::printf("| step | time (ms) | inner text MiB/s | ratio to baseline |\n|---|---|---|---|\n");
    // Throughput is MiB divided by seconds; for example, 20 MiB in 400 ms gives 50 MiB/s. The last
    // column divides each step's time by the baseline's.
    const auto row = [&](const char *what, double ms) {
        std::printf("| %s | %.1f | %.1f | %.2f |\n", what, ms, mb / (ms / 1000.0), ms / baselineMs);
    };
    row("baseline: zlib compress + write, no encryption", baselineMs);
    row("read the results tables through the datasets", readMs);
    row("hub export: read tables + assemble + compress + encipher + hex + write", exportMs);
    return 0;
}
