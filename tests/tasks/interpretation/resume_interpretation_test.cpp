// Continuing a run of the sentence interpretation training after a crash: killed
// with SIGKILL at a random point in a real process and continued, compared with
// an uninterrupted run of the same seed and the same answers in virtual time. The
// game the run carried in (a loaded game's level, points and statistics) comes
// back with it, even when the form that continues it loaded nothing.
#include "app/clock.h"
#include "support/resumeharness.h"
#include "tasks/interpretation/crtengine.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vesk;

namespace {

std::vector<crt::Sentence> sentences() {
    static const char *const sets[] = {"Q", "R", "S", "T", "UP", "UN"};
    std::vector<crt::Sentence> out;
    for (int i = 1; i <= 11; ++i) {
        crt::Sentence s;
        s.position = i;
        s.id = QString::number(100 + i);
        s.stype = QStringLiteral("T%1").arg(i % 4);
        s.stypen = i + 8;
        s.set = QLatin1String(sets[i % 6]);
        s.ambig = QStringLiteral("The letter %1 was opened").arg(i);
        s.opt1 = QStringLiteral("threat%1").arg(i);
        s.opt2 = QStringLiteral("benign%1").arg(i);
        s.opt3 = QStringLiteral("other%1").arg(i);
        s.opt4 = QStringLiteral("fourth%1").arg(i);
        s.opt5 = QStringLiteral("third%1").arg(i);
        for (int q = 1; q <= 8; ++q)
            s.questions << QStringLiteral("Question %1 of %2?").arg(q).arg(i);
        s.soa = 100 + 20 * i;
        out.push_back(s);
    }
    return out;
}

struct Variant {
    QString name;
    int whatisit;
    int programme;
    int eeg;
    crt::Settings settings;
};

struct CrtDriver : test::ResumeDriver {
    struct P : test::RunPresenter<crt::Presenter> {
        using RunPresenter::RunPresenter;
        void showFixation(bool) override {}
        void showText(Place, const QString &, Tone) override {}
        void showQuestion(bool) override {}
        void setQuestionCaption(const QString &c) override { caption = c; }
        void playRecording(const QString &) override {}
        void showScores(const crt::Game &, const crt::TrialShown &) override {}
        QString caption;
    } p;
    crt::Engine engine;
    Variant v;
    bool resumed;
    CrtDriver(test::ResumeTools &t, Variant variant)
        : p(t), engine(p), v(std::move(variant)), resumed(t.run.resumed()) {}
    QString name() const override { return v.name; }
    QHash<QString, QString> columns() const override {
        return {{"whatisit", QString::number(v.whatisit)},
                {"PrimeD", "600"},
                {"MaskD", "200"},
                {"PtTISI", "500"},
                {"fixt", "300"},
                {"randomize", "1"},
                {"break", "7"},
                {"Leaveon", "1"},
                {"MinRT", "150"},
                {"MaxRT", "2000"},
                {"alevelchange", "2"},
                {"EEG", QString::number(v.eeg)}};
    }
    kit::TaskSpec spec() const override { return crt::spec(); }
    void start(const kit::Checked &d) override {
        const crt::Selection selection = crt::buildSelection({"1,2,3", "4,5,6,7", "9,10"});
        int begin = 0, end = 0;
        crt::trainingRange(selection, v.settings.choices, begin, end);
        // The first run goes on with a loaded game; the form that continues it after
        // the crash loaded none.
        if (!resumed) {
            crt::Game &g = engine.game();
            g.level = 2;
            g.totpoints = 40;
            g.ntot = 24;
            g.overallrt = 610;
            g.overallrt2 = 610 * 610 + 900;
            g.stats.cY[crt::Neg] = 5;
            g.stats.rtY[crt::Neg] = 720;
            g.scenario = {"1,2,3", "4,5,6,7", "9,10"};
        }
        ASSERT_EQ(engine.start(crt::Params::from(d, v.programme), v.settings, sentences(), selection, begin,
                               end, !resumed, kit::Stamp::from(test::resumeParticipant())),
                  crt::Engine::Start::Started);
    }
    bool done() const override { return !engine.running(); }
    void respond(VirtualClock &clock) override {
        const int t = engine.npir();
        clock.advanceMs(test::resumeRt(t) * 3); // some answers past MaxRT
        engine.answer(test::resumeChoice(t) == 1 ? kit::MouseButton::Right : kit::MouseButton::Left);
    }
    QString summary() const override {
        const crt::Game &g = engine.game();
        QStringList stats;
        crt::Game copy = g;
        for (const crt::StatColumn &c : crt::statColumns(copy.stats))
            stats << (c.mean ? QString::number(*c.mean, 'f', 6) : QString::number(*c.count));
        return QStringLiteral("level %1 change %2 at %3 points %4 ntot %5 rt %6 %7 sd %8 rnr %9 apr %10 "
                              "bias %11 scenario %12 caption %13 | %14")
            .arg(g.level)
            .arg(g.levelchange)
            .arg(g.tottrials)
            .arg(g.totpoints)
            .arg(g.ntot)
            .arg(g.overallrt, 0, 'f', 6)
            .arg(g.overallrt2, 0, 'f', 6)
            .arg(g.overallsd, 0, 'f', 6)
            .arg(g.rnr, 0, 'f', 6)
            .arg(g.apr, 0, 'f', 6)
            .arg(g.negbias, 0, 'f', 6)
            .arg(g.scenario.join('/'), p.caption, stats.join(' '));
    }
};

std::unique_ptr<test::ResumeDriver> makeDriver(const QString &task, test::ResumeTools &t) {
    if (task == "crt") {
        // Sentence first, two passes, feedback and points by the answer.
        crt::Settings s;
        s.choices = crt::Choices::Two;
        return std::make_unique<CrtDriver>(
            t, Variant{QStringLiteral("CRTTRAIN"), crt::kSentenceFirst, 600, 0, s});
    }
    if (task == "crtwords") {
        // Two words first, most and least related, three passes, random feedback,
        // markers taken from the fixation.
        crt::Settings s;
        s.choices = crt::Choices::Three;
        s.mostAndLeast = true;
        s.useSoa = true;
        s.question = 3;
        return std::make_unique<CrtDriver>(
            t, Variant{QStringLiteral("CRTWORDS"), crt::kTwoWordsFirst, 601, 1, s});
    }
    return nullptr;
}

VESK_RESUME_AFTER_KILL_TESTS(makeDriver, "crt", "crtwords");

} // namespace
