// The sentence interpretation engine's own work per trial: from an answer to the
// next trial's question on screen, every wait taken out (virtual time), against a
// 1 ms budget. Baseline, measured in the same run: formatting one 70-field trial
// line of the same texts and numbers, the least work a scored trial must do.
#include "app/clock.h"
#include "app/kelpounit.h"
#include "app/rng.h"
#include "tasks/interpretation/crtengine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace vesk;

namespace {
// Only differences between two calls mean anything. The steady clock is monotonic, so a difference
// is never negative.
double nowUs() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Draws nothing; counts what it is handed so no work is optimised away.
class NullPresenter : public crt::Presenter {
  public:
    void wait(int ms) override { zutimems(ms); }
    // Every presenter call that receives data adds to sink, so the engine's output is used and its
    // work cannot be dropped.
    void marker(int code) override { sink += code; }
    void trialLine(const QString &line) override { sink += line.size(); }
    void message(const QString &) override {}
    void timer(bool, int) override {}
    void finished() override {}
    void showFixation(bool on) override { sink += on; }
    void showText(Place, const QString &text, Tone) override { sink += text.size(); }
    void showQuestion(bool on) override { sink += on; }
    void setQuestionCaption(const QString &caption) override { sink += caption.size(); }
    void playRecording(const QString &) override {}
    void showScores(const crt::Game &game, const crt::TrialShown &) override { sink += game.level; }
    qsizetype sink = 0;
};

// Ids "1" to "n" match the selection that main builds from the numbers 1 to 60. Each sentence has
// eight questions and an soa of 500.
std::vector<crt::Sentence> sentences(int n) {
    std::vector<crt::Sentence> out;
    for (int i = 1; i <= n; ++i) {
        crt::Sentence s;
        s.position = i;
        s.id = QString::number(i);
        s.stype = "NEUT";
        s.set = "Q";
        s.ambig = QStringLiteral("On the way home, sentence %1 meets a stranger who asks the time").arg(i);
        s.opt1 = "threat";
        s.opt2 = "benign";
        s.opt3 = s.opt4 = s.opt5 = "other";
        for (int q = 1; q <= 8; ++q)
            s.questions << QStringLiteral("Question %1?").arg(q);
        s.soa = 500;
        out.push_back(s);
    }
    return out;
}

// Precondition: v is not empty. For an even size this picks the upper middle element; 4 values
// give index 2.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
// The index is the smaller of n - 1 and floor(0.99 n). For example, n = 1000 gives 990, n = 50
// gives 49, and n = 1 gives 0.
double p99(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(0.99 * v.size()))];
}

// One 70-field line: the texts of a sentence, quoted where needed, and numbers.
double baselineLineUs(const crt::Sentence &s) {
    // Each of the 2000 repetitions times one whole line: 7 texts through lineField and 63 numbers
    // through fixedText, joined with commas. That makes the 70 fields.
    std::vector<double> t;
    qsizetype sink = 0;
    for (int r = 0; r < 2000; ++r) {
        const double t0 = nowUs();
        QStringList f;
        f.reserve(70);
        for (const QString &text : {s.stype, s.ambig, s.opt1, s.opt2, s.opt3, s.opt4, s.opt5})
            f << crt::lineField(text);
        for (int i = 0; i < 63; ++i)
            f << crt::fixedText(r * 70 + i + 0.25, 5, 0);
        sink += f.join(QLatin1Char(',')).size();
        t.push_back(nowUs() - t0);
    }
    // Sizes are never negative, so nothing is printed. The test only makes the formatted lines
    // count as used.
    if (sink < 0) std::printf("?");
    return median(t);
}
} // namespace

int main(int argc, char **argv) {
    // At least one run; the default is 20.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    // A fixed seed makes the random answer times and buttons the same on every invocation.
    pinSeed(2026);
    const std::vector<crt::Sentence> table = sentences(60);
    const double baseline = baselineLineUs(table.front());

    QStringList all;
    for (int i = 1; i <= 60; ++i)
        all << QString::number(i);
    // All 60 ids go in the middle element of the selection; the outer two are empty.
    const crt::Selection selection = crt::buildSelection({QString(), all.join(','), QString()});
    crt::Params params;
    params.name = "CRT";
    params.whatisit = crt::kSentenceFirst;
    params.primeD = 2500;
    params.maskD = 200;
    params.ptTISI = 500;
    params.randomize = 1;
    params.minRT = 150;
    params.maxRT = 5000;
    params.alevelchange = 3;
    params.alevelchangeText = "3";
    params.programme = 600;

    std::vector<double> perTrial;
    {
        // Only inside this block are the engine's waits virtual. The loop moves time forward
        // itself instead of sleeping.
        ScopedVirtualClock vclock;
        for (int r = 0; r < runs; ++r) {
            NullPresenter p;
            crt::Engine e(p);
            int begin = 0, end = 0;
            // begin and end are filled from the selection for two choices, then passed to start.
            crt::trainingRange(selection, crt::Choices::Two, begin, end);
            e.start(params, crt::Settings{}, table, selection, begin, end, false,
                    {"12", "ABC", "1", "15.56"});
            while (e.running()) {
                // Between answers the virtual clock moves 500 ms plus a random draw, which stands
                // in for a participant's thinking time.
                vclock->advanceMs(500 + Random(1500));
                const kit::MouseButton b = Random(2) ? kit::MouseButton::Left : kit::MouseButton::Right;
                // Only the answer call is timed. It covers the work from the answer to the next
                // trial's question, and any waits in it pass in virtual time.
                const double t0 = nowUs();
                e.answer(b);
                perTrial.push_back(nowUs() - t0);
            }
            if (p.sink < 0) std::printf("?");
        }
    }

    std::printf(
        "Engine work of the sentence interpretation training (microseconds, waits excluded); baseline: "
        "formatting one 70-field trial line, %.2f us median, same run.\n\n",
        baseline);
    std::printf("| measure | samples | median us | p99 us | median / 1 ms budget | median / baseline |\n");
    std::printf("|---|---|---|---|---|---|\n");
    // The budget column is the median divided by 1000, because 1 ms is 1000 us.
    std::printf("| answer to next trial's question | %zu | %.2f | %.2f | %.4f | %.1f |\n", perTrial.size(),
                median(perTrial), p99(perTrial), median(perTrial) / 1000.0, median(perTrial) / baseline);
    return 0;
}
