// The dot probe engine's own work per trial: from a response to the next trial's
// probe, with every wait taken out (virtual time), as a fraction of a 1 ms budget.
// Baseline, measured in the same run: formatting one 20-field trial line, the
// least work a logged trial must do. Usage: dprobe_engine_bench [runs]
#include "app/clock.h"
#include "app/rng.h"
#include "tasks/dotprobe/dprobeengine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vesk;

namespace {
// Only differences between two calls mean anything; the steady clock never goes backwards.
double nowUs() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Draws nothing; keeps the lines' size so nothing is optimised away.
class NullPresenter final : public dprobe::Presenter {
  public:
    // The factor of 1,000,000 per millisecond treats the clock's counter as nanoseconds. The LL
    // suffix keeps the product in 64 bits: as int, any wait above 2147 ms would overflow.
    void wait(int ms) override { vesk::clock().spinTowards(vesk::clock().counter() + ms * 1'000'000LL); }
    // Every call that carries data adds to sink, so the engine's output is used and its work
    // cannot be optimised away.
    void marker(int code) override { sink += code; }
    void trialLine(const QString &line) override { sink += line.size(); }
    void message(const QString &text) override { sink += text.size(); }
    void timer(bool, int) override {}
    void finished() override {}
    void showFixation(bool) override {}
    void loadStimuli(int, const QString &a, const QString &b) override { sink += a.size() + b.size(); }
    void showStimuli(bool) override {}
    void showProbe(const QString &l, bool) override { sink += l.size(); }
    void hideProbe() override {}
    void showResponseButton(bool) override {}
    void stimulate(const QString &) override {}
    void runEnded(const dprobe::Summary &s) override { sink += s.trials; }
    long long sink = 0;
};

// Precondition: v is not empty. With an even size the upper middle element is returned.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
// The index is the smaller of n - 1 and floor(0.99 n). For example, 160 samples give index 158.
double p99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(0.99 * v.size()))];
}

// 5000 repetitions, each timing 20 numbers converted and joined with commas. The median of these
// times is the baseline.
double baselineLineUs() {
    std::vector<double> t;
    qsizetype sink = 0;
    for (int r = 0; r < 5000; ++r) {
        const double t0 = nowUs();
        QStringList f;
        f.reserve(20);
        for (int i = 0; i < 20; ++i)
            f << QString::number(r * 20 + i);
        sink += f.join(QLatin1Char(',')).size();
        t.push_back(nowUs() - t0);
    }
    if (sink < 0) std::printf("?");
    return median(t);
}

// Line i cycles its pictures and codes over i. For example, i = 5 gives "ANG2,NEU2,2,1,3,50,1".
// Lines are separated by '\n'.
QString trialList(int lines) {
    QStringList out;
    for (int i = 0; i < lines; ++i)
        out << QStringLiteral("ANG%1,NEU%1,%2,%3,%4,50,1")
                   .arg(i % 4 + 1)
                   .arg(1 + i % 2)
                   .arg(1 + (i / 2) % 2)
                   .arg(2 + i % 4);
    return out.join(QLatin1Char('\n'));
}
} // namespace

int main(int argc, char **argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    // A fixed seed makes the response times and buttons the same on every invocation.
    pinSeed(2024);
    const double baseline = baselineLineUs();
    // The definition is checked against dprobe::spec before any run, so a bad field stops the
    // benchmark before the engine starts.
    const kit::Checked definition = kit::check(kit::TaskDefinition("DPTRAIN", {{"trials", trialList(160)},
                                                                               {"fixd", "500"},
                                                                               {"primed", "500"},
                                                                               {"randomize", "1"},
                                                                               {"eeg", "3"},
                                                                               {"alevelchange", "10"},
                                                                               {"break", "0"}}),
                                               dprobe::spec());
    if (!definition.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(definition.message));
        return 1;
    }
    std::vector<double> perTrial;
    long long sink = 0;
    {
        ScopedVirtualClock vclock;
        for (int r = 0; r < runs; ++r) {
            NullPresenter p;
            // Each run gets a new presenter and engine, so no state passes from one run to the
            // next.
            dprobe::Engine e(p, {"12", "ABC", "1", "15.56"});
            e.start(definition, {}, false);
            while (e.running()) {
                // Between responses the virtual clock moves 300 ms plus a random draw.
                vclock->advanceMs(300 + Random(500));
                // Only the respond call is timed: the work from the response to the next trial's
                // probe.
                const double t0 = nowUs();
                e.respond(dprobe::Source::Mouse, 1 + Random(2));
                perTrial.push_back(nowUs() - t0);
            }
            sink += p.sink;
        }
    }
    const double m = median(perTrial), p = p99(perTrial);
    std::printf("dprobe_engine_bench: %zu trials\n", perTrial.size());
    std::printf("baseline (one 20-field line): median %.2f us\n", baseline);
    std::printf(
        "engine per trial: median %.2f us (%.1f x baseline, %.4f of a 1 ms budget), p99 %.2f us (%.4f)\n", m,
        m / baseline, m / 1000.0, p, p / 1000.0);
    // The exit code depends on sink, so the presenter's calls count as used.
    return sink < 0 ? 1 : 0;
}
