// The attention-training engine's own work: per trial, from a response to the next
// trial's displays with every wait taken out (virtual time), against a 1 ms budget;
// and a whole 240-trial simulated game without waits. Baseline, measured in the same
// run: formatting one 79-field data line, the least work a scored trial must do.
//
// Also what continuing after a crash costs a trial: the game played through a run
// in an enciphered, durable study, each trial stored with the game's whole state and
// the generator in one transaction (the checkpoint), against the same game storing
// each line alone (its baseline), in the same run; and the size of the stored state.
#include "app/clock.h"
#include "app/rng.h"
#include "data/dataset.h"
#include "data/runrecord.h"
#include "data/study.h"
#include "tasks/attention/attentionengine.h"
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <QMap>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace vesk;
using namespace vesk::attention;

namespace {
// Wall time from the steady clock in microseconds, unlike the processor time used in
// analysis_bench.
double nowUs() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Draws nothing; keeps the timer state so the simulated game can be paced.
class NullPresenter : public AttentionPresenter {
  public:
    // Keeps the enable flag, the interval and the virtual counter at the moment of arming. main
    // treats since + interval × 1,000,000 counter ticks as the next due time.
    void setTrialTimer(bool enabled, int interval) override {
        on = enabled;
        this->interval = interval;
        since = vesk::clock().counter();
    }
    // Only the characters are counted, so the engine timing excludes any storage.
    void appendTrialLine(const QString &line) override { bytes += line.size(); }
    void wait(int ms) override { zutimems(ms); }
    void openMarkerPort(int) override {}
    void sendMarker(const MarkerCode &) override {}
    void message(const PlayerMessage &) override {}
    void saveGame(const SavedGame &) override {}
    void exportGame(bool) override {}
    void finished() override {}
    bool on = false;
    int interval = 0;
    int64_t since = 0;
    qsizetype bytes = 0;
};

AttentionDefinition definition(const QMap<QString, QString> &overrides) {
    // These are the default definition columns. The loop below replaces or adds entries from
    // overrides.
    QMap<QString, QString> c = {{"whatexp", "3"},       {"randomize", "1"},     {"FixD", "500"},
                                {"PrimeD", "500"},      {"MaskD", "325"},       {"MinRT", "100"},
                                {"MaxRT", "2000"},      {"fixt", "0"},          {"PtTISI", "0"},
                                {"InputDev", "2"},      {"stypes", "0"},        {"idiographic", "1"},
                                {"Leaveon", "1"},       {"DoubleS", "1"},       {"whatisit", "1"},
                                {"respwindow", "20"},   {"stmdirection", "3"},  {"framewidth", "0"},
                                {"ttype", "0"},         {"break", "0"},         {"end", "0"},
                                {"rlevelchange", "5"},  {"clevelchange", "10"}, {"alevelchange", "15"},
                                {"mlevelchange", "12"}, {"blevelchange", "30"}, {"winaccu", "0.8"},
                                {"autosave", "0"},      {"dosound", "0"},       {"simulate", "0"},
                                {"simmeanrt", "600"},   {"simsd", "100"},       {"simaccu", "92"},
                                {"simVTR", "20"},       {"simVTP", "10"},       {"somVTNC", "0"},
                                {"simVUR", "0"},        {"simVUP", "0"},        {"simVUNC", "0"},
                                {"simVPR", "30"},       {"simVPP", "10"},       {"simVPNC", "0"},
                                {"simflankeru", "10"},  {"simflankert", "20"},  {"simflankerp", "5"},
                                {"EEG", "1"},           {"dispcolor", "0"},     {"doboxes", "1"},
                                {"boxborder", "0"},     {"probecolor", "0.24"}, {"fixationcolor", "0.24"},
                                {"wordcolor", "5.20"}};
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        c[it.key()] = it.value();
    // A column the definition asks for that is missing from c reads as a default-constructed
    // QString.
    return readAttentionDefinition("ANS", [&](const QString &column) { return c.value(column); });
}

ParticipantContext context() {
    ParticipantContext c;
    c.sid = "12";
    c.sida = "ABC";
    c.session = "1";
    c.version = "15.56";
    return c;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // For even sizes this picks the upper middle element, for example index 2 of 4.
    return v[v.size() / 2];
}
double p99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // The index is 0.99 × size truncated and capped at the last element. For example, 240 samples
    // give index 237, and 50 samples give 49.
    return v[std::min(v.size() - 1, static_cast<size_t>(0.99 * v.size()))];
}

class RunPresenter : public AttentionPresenter {
  public:
    RunPresenter(kit::TaskRun &run, bool keepState) : run_(run), keepState_(keepState) {}
    void appendTrialLine(const QString &line) override { run_.trial(line); }
    // Because of the short-circuit, run_.checkpoint is never called in the baseline games, so each
    // line is stored alone.
    bool checkpoint(kit::Resumable &task) override { return keepState_ && run_.checkpoint(task); }
    void wait(int ms) override { zutimems(ms); }
    void setTrialTimer(bool, int) override {}
    void openMarkerPort(int) override {}
    void sendMarker(const MarkerCode &) override {}
    void message(const PlayerMessage &) override {}
    void saveGame(const SavedGame &) override {}
    void exportGame(bool) override {}
    void finished() override {}

  private:
    kit::TaskRun &run_;
    bool keepState_;
};

struct Result {
    // Holds the microseconds spent in each mouseDown call.
    std::vector<double> perTrial;
    qsizetype stateBytes = 0;
};

// One game of `definition` in the study at `folder`.
Result play(const QString &folder, bool keepState, VirtualClock &vclock) {
    Result r;
    db::Database database;
    // Every play opens the study's main file anew, so both the plain and the checkpointed games
    // write into the same study.
    database.setFileName(QDir(folder).filePath(QLatin1String(db::kMainFile)));
    database.setPassword("bench-password");
    if (!database.connect()) std::exit(1);
    db::Dataset assess;
    assess.setDatabase(&database);
    assess.setTableName(QStringLiteral("assess"));
    kit::TaskRun run(&assess);
    run.setDefinition(QStringLiteral("ANS"), QByteArrayLiteral("bench"));
    db::RunContext who;
    who.sid = 12;
    who.sida = QStringLiteral("ABC");
    who.session = 1;
    // If the run cannot begin, the whole bench exits with status 1.
    if (!run.begin(0, who)) std::exit(1);
    RunPresenter p(run, keepState);
    AttentionEngine e(p, context());
    e.setDefinition(definition({{"framewidth", "0"}, {"EEG", "0"}}));
    e.generateList();
    e.startGame();
    // Virtual time moves by 400 + Random(300) ms before each response, so the engine sees a
    // reaction time without any real waiting.
    while (e.state().playing) {
        vclock.advanceMs(400 + Random(300));
        // Field 5 is taken as the right button. Nine answers in ten match it, and the rest use 3 -
        // direction, which swaps 1 and 2.
        const int direction = e.state().fields.value(5).toInt();
        // Only mouseDown is timed; the clock advance and the field lookup are left out.
        const double t0 = nowUs();
        e.mouseDown(Random(100) < 90 ? direction : 3 - direction);
        r.perTrial.push_back(nowUs() - t0);
    }
    // The size of the packed state is measured once, after the last trial.
    r.stateBytes = kit::packState(e, QStringLiteral("ANS"), QByteArrayLiteral("bench")).size();
    run.finish();
    return r;
}
// Formatting a trial line of 79 numbers: the baseline.
double baselineLineUs() {
    std::vector<double> t;
    qsizetype sink = 0;
    // The line is formatted 2000 times and the median time is returned.
    for (int r = 0; r < 2000; ++r) {
        const double t0 = nowUs();
        QStringList f;
        f.reserve(79);
        for (int i = 0; i < 79; ++i)
            f << QString::number(r * 79 + i);
        sink += f.join(QLatin1Char(',')).size();
        t.push_back(nowUs() - t0);
    }
    // A size is never negative, so this never prints; it only uses sink so the joins stay live
    // work.
    if (sink < 0) std::printf("?");
    return median(t);
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // At least one game is played, and 10 by default.
    const int games = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    // Pinning the seed makes the Random draws, and so the responses, the same from run to run.
    pinSeed(2024);
    const double baseline = baselineLineUs();

    // Per trial: a live participant answering 400-700 ms after the probe.
    std::vector<double> perTrial;
    {
        ScopedVirtualClock vclock;
        for (int g = 0; g < games; ++g) {
            NullPresenter p;
            AttentionEngine e(p, context());
            // The default definition has simulate 0, so the game moves on only through mouseDown.
            e.setDefinition(definition({}));
            e.generateList();
            e.startGame();
            while (e.state().playing) {
                vclock->advanceMs(400 + Random(300));
                const int direction = e.state().fields.value(5).toInt();
                const int button = Random(100) < 90 ? direction : 3 - direction;
                const double t0 = nowUs();
                e.mouseDown(button);
                perTrial.push_back(nowUs() - t0);
            }
        }
    }

    // A whole simulated game without waits, paced only by virtual timer ticks.
    std::vector<double> perGame;
    {
        ScopedVirtualClock vclock;
        for (int g = 0; g < games; ++g) {
            NullPresenter p;
            AttentionEngine e(p, context());
            e.setDefinition(definition({{"simulate", "2"}, {"framewidth", "2500"}, {"EEG", "0"}}));
            e.generateList();
            const double t0 = nowUs();
            e.startGame();
            // The loop stops once the engine turns its timer off, even if the game still counts as
            // playing.
            while (e.state().playing && p.on) {
                // The clock is advanced only when the due tick is still ahead, so virtual time
                // never goes back.
                const int64_t due = p.since + static_cast<int64_t>(p.interval) * 1'000'000;
                if (due > vclock->counter()) vclock->advanceTicks(due - vclock->counter());
                // since is reset at each firing, so the next due time counts from this tick even
                // when setTrialTimer is not called again.
                p.since = vclock->counter();
                e.timerFired();
            }
            // The game time includes startGame as well as every timer tick.
            perGame.push_back(nowUs() - t0);
        }
    }

    std::printf(
        "Engine work of the attention-training game (microseconds, waits excluded); baseline: formatting "
        "one 79-field data line, %.2f us median, same run.\n\n",
        baseline);
    std::printf("| measure | samples | median us | p99 us | median / 1 ms budget | median / baseline |\n");
    std::printf("|---|---|---|---|---|---|\n");
    std::printf("| response to next trial's displays | %zu | %.2f | %.2f | %.4f | %.1f |\n", perTrial.size(),
                median(perTrial), p99(perTrial), median(perTrial) / 1000.0, median(perTrial) / baseline);
    // The per-trial and per-line figures divide by 240, taking each simulated game as 240 trials.
    std::printf("| 240-trial simulated game, no waits | %zu | %.1f | %.1f | %.4f (per trial) | %.1f (vs 240 "
                "lines) |\n",
                perGame.size(), median(perGame), p99(perGame), median(perGame) / 240 / 1000.0,
                median(perGame) / (240 * baseline));
    // Continuing after a crash: the same games with and without the checkpoint.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/resume-bench-XXXXXX"));
    QString error;
    if (!db::createStudy(dir.path(), &error, "bench-password")) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::vector<double> plain, kept;
    qsizetype bytes = 0;
    {
        ScopedVirtualClock vclock;
        // At most three pairs are played. Both games of a pair are reseeded alike, so they draw
        // the same responses and differ only in the checkpoint.
        for (int g = 0; g < std::min(games, 3); ++g) { // interleaved so that disk load hits both alike
            pinSeed(2024 + g);
            const Result a = play(dir.path(), false, *vclock);
            plain.insert(plain.end(), a.perTrial.begin(), a.perTrial.end());
            pinSeed(2024 + g);
            const Result b = play(dir.path(), true, *vclock);
            kept.insert(kept.end(), b.perTrial.begin(), b.perTrial.end());
            // The largest stored state seen over the checkpointed games is kept.
            bytes = std::max(bytes, b.stateBytes);
        }
    }
    std::printf("\nStored through a run (enciphered study, WAL, synchronous=FULL), response to next displays "
                "with the disk write:\n\n| per trial | samples | median us |\n|---|---|---|\n");
    std::printf("| each line stored alone (baseline) | %zu | %.1f |\n", plain.size(), median(plain));
    std::printf("| line stored with the game's state and generator (checkpoint) | %zu | %.1f |\n",
                kept.size(), median(kept));
    std::printf("\nratio checkpoint / baseline: %.2f; stored state %lld bytes\n",
                median(plain) > 0 ? median(kept) / median(plain) : 0.0, static_cast<long long>(bytes));
    return 0;
}
