// Export of a study with 100,000 trial lines: assembling the inner text from plain
// table data, compressing, enciphering, hex-coding, writing and reading back the
// .cdat file, beside a bare zstd compress of the same text (the baseline) and
// zlib's default level (the former codec), measured in the same run, with the
// rate against the goal of 100 MB/s. Also decoding the file again, as the analysis does.
#include "curriculum/cdatcipher.h"
#include "curriculum/cdatexport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <random>
#include <vector>
#include <zlib.h>
#include <zstd.h>

namespace {

namespace cdat = vesk::cdat;

// 100 runs of 1,000 trials in the layout of a long task line, with varied values.
cdat::ExportData makeStudy(int trialLines) {
    // A fixed seed builds the same study on every invocation, so timings from different runs
    // compare like with like.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> rt(180, 1400), pic(1, 240), coin(0, 1);
    cdat::ExportData d;
    const int perRun = 1000;
    // Runs hold 1000 lines each, and the last run is partial. For example, 2500 lines give three
    // runs, the last with 500.
    for (int run = 0; run * perRun < trialLines; ++run) {
        QString faces;
        for (int t = 0; t < perRun && run * perRun + t < trialLines; ++t) {
            // The time of day comes from the trial index. For example, t = 125 gives 14:02:05;
            // after 3600 trials the minutes wrap around.
            QString line = QStringLiteral("%1,%2,ABC,%3,05/03/2018 14:%4:%5,15.56,POSA")
                               .arg(t + 1)
                               .arg(12345678 + run % 20)
                               .arg(run % 12 + 1)
                               .arg(t / 60 % 60, 2, 10, QLatin1Char('0'))
                               .arg(t % 60, 2, 10, QLatin1Char('0'));
            for (int f = 0; f < 40; ++f) {
                // The 40 extra fields repeat the pattern reaction time, picture number, coin.
                const int v = f % 3 == 0 ? rt(rng) : f % 3 == 1 ? pic(rng) : coin(rng);
                line += QLatin1Char(',') + QString::number(v);
            }
            // Each line, including the last, ends with CRLF.
            faces += line + QStringLiteral("\r\n");
        }
        d.faces << faces;
    }
    d.summary.columns = {{"sid", cdat::ColumnType::Integer},
                         {"sida", cdat::ColumnType::Text},
                         {"tdate", cdat::ColumnType::DateTime},
                         {"accuracy", cdat::ColumnType::Float},
                         {"level", cdat::ColumnType::Integer}};
    // 1000 summary rows, with the participant number cycling over 20 values.
    for (int r = 0; r < 1000; ++r)
        d.summary.rows.append({12345678 + r % 20, "ABC", "05/03/2018 14:07:09", 50.0 + r % 50, r % 60});
    d.regs.columns = {{"sid", cdat::ColumnType::Integer},    {"sida", cdat::ColumnType::Text},
                      {"tdate", cdat::ColumnType::DateTime}, {"edate", cdat::ColumnType::DateTime},
                      {"veskver", cdat::ColumnType::Float},  {"username", cdat::ColumnType::Text},
                      {"password", cdat::ColumnType::Text},  {"update", cdat::ColumnType::Boolean},
                      {"userwhere", cdat::ColumnType::Text}, {"progt", cdat::ColumnType::Integer},
                      {"s1t1", cdat::ColumnType::Text}};
    for (int r = 0; r < 22; ++r)
        d.regs.rows.append({12345678 + r, "ABC", "05/03/2018 14:07:09", QVariant(), 15.56,
                            QStringLiteral("user%1").arg(r), "hash", true, "home", 3002, "POSA"});
    return d;
}

// Processor time of this thread (the machine is shared: wall time would measure
// the other users too), median of the runs.
double cpuMs() {
    timespec ts{};
    // Thread processor time counts only work done on this thread.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Precondition: repeats is at least 1. With 7 repeats, the sorted element at index 3 is returned.
double medianMs(int repeats, const std::function<void()> &work) {
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        const double start = cpuMs();
        work();
        ms.push_back(cpuMs() - start);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void writeFile(const QString &path, const QByteArray &data) {
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit. Any failure
    // aborts the benchmark.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) std::abort();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 7;
    QTemporaryDir dir;
    const cdat::ExportData study = makeStudy(lines);
    const QString phrase = cdat::exportPassphrase();

    QElapsedTimer kdf;
    kdf.start();
    // The key derivation is done once, before any timed step, so its cost is kept out of every row
    // and is reported separately as kdfMs.
    cdat::seal("warm-up", phrase); // the one key derivation of the process
    const double kdfMs = kdf.nsecsElapsed() / 1e6;

    // Built once, untimed. Its size is the byte count behind every MB/s rate.
    const QByteArray innerBytes = cdat::buildInnerUtf8(study, cdat::lineKey());
    const double mb = innerBytes.size() / (1024.0 * 1024.0);
    const QDateTime moment(QDate(2018, 3, 5), QTime(14, 7, 9));

    QByteArray hex;
    const double assembleMs = medianMs(repeats, [&] { (void)cdat::buildInnerUtf8(study, cdat::lineKey()); });
    // Each repeat writes into the same directory, using a fixed participant, code and moment.
    const double exportMs = medianMs(repeats, [&] {
        const auto w = cdat::exportStudy(study, "12345678", "ABC", moment, dir.path());
        if (!w.ok()) std::abort();
    });
    const double cipherWriteMs = medianMs(repeats, [&] {
        // hex is kept so the header can give the file's size.
        hex = cdat::encryptBytes(innerBytes, phrase);
        writeFile(dir.filePath("c.cdat"), hex);
    });
    QByteArray packed;
    const double zstdMs = medianMs(repeats, [&] {
        // The buffer is sized to zstd's worst-case bound and then cut to the compressed size n.
        packed.resize(qsizetype(ZSTD_compressBound(size_t(innerBytes.size()))));
        const size_t n = ZSTD_compress(packed.data(), size_t(packed.size()), innerBytes.constData(),
                                       size_t(innerBytes.size()), cdat::kZstdLevel);
        if (ZSTD_isError(n)) std::abort();
        packed.resize(qsizetype(n));
    });
    const double zstdSize = packed.size() / (1024.0 * 1024.0);
    // The same buffer is reused; zstdSize was read before it is overwritten.
    const double zlibMs = medianMs(repeats, [&] {
        uLongf size = compressBound(uLong(innerBytes.size()));
        packed.resize(qsizetype(size));
        compress2(reinterpret_cast<Bytef *>(packed.data()), &size,
                  reinterpret_cast<const Bytef *>(innerBytes.constData()), uLong(innerBytes.size()),
                  Z_DEFAULT_COMPRESSION);
        packed.resize(qsizetype(size));
    });
    const double zlibSize = packed.size() / (1024.0 * 1024.0);
    const double decodeMs = medianMs(repeats, [&] {
        QFile f(dir.filePath("c.cdat"));
        if (!f.open(QIODevice::ReadOnly)) std::abort();
        // The decoded size must equal the inner text's size, or the run aborts, so the timed
        // decode is known to be complete.
        if (cdat::decryptHex(f.readAll(), phrase).data.size() != innerBytes.size()) std::abort();
    });

    constexpr double kGoalMBs = 100.0;
    std::printf(
        "Study of %d trial lines: inner text %.1f MiB, .cdat file %.1f MiB (hex); compressed alone: zstd "
        "level %d %.1f MiB, zlib default %.1f MiB; median of %d runs, processor time of this thread; one key "
        "derivation (Argon2id, 3 "
        "passes, 64 MiB) took %.0f ms.\n\n",
        lines, mb, hex.size() / (1024.0 * 1024.0), cdat::kZstdLevel, zstdSize, zlibSize, repeats, kdfMs);
    std::printf(
        "| step | time (ms) | inner text MB/s | ratio to bare zstd compress | ratio to the 100 MB/s goal "
        "|\n|---|---|---|---|---|\n");
    const auto row = [&](const char *what, double ms) {
        // Rate is bytes / 1e6 over seconds. For example, 12,000,000 bytes in 60 ms give 12 / 0.06
        // = 200 MB/s, a ratio of 2.00 to the goal. The header's sizes are in MiB, but rates use
        // 10^6 bytes.
        const double rate = innerBytes.size() / 1e6 / (ms / 1000.0);
        std::printf("| %s | %.1f | %.1f | %.2f | %.2f |\n", what, ms, rate, ms / zstdMs, rate / kGoalMBs);
    };
    // The baseline row's ratio to bare zstd is 1.00 by definition.
    row("baseline: bare zstd compress of the same text (in memory)", zstdMs);
    row("zlib compress at its default level (the former codec, in memory)", zlibMs);
    row("assemble inner text from table data", assembleMs);
    row("compress + encipher + hex + write", cipherWriteMs);
    row("whole export: assemble + compress + encipher + hex + write + read back", exportMs);
    row("decode: read + hex + decipher + decompress", decodeMs);
    return 0;
}
