#include "tasks/inhibition/ginhibengine.h"

#include "app/clock.h"
#include "app/rng.h"
#include "app/timestampcounter.h"
#include "tasks/trialorder.h"

#include <QStringList>

namespace vesk::ginhib {

const kit::TaskSpec &spec() {
    static const kit::TaskSpec s{
        .columns = {{QStringLiteral("randomize"),
                     kit::Integer,
                     -kit::kNoLimit,
                     kit::kNoLimit,
                     {},
                     QStringLiteral("0")},
                    {QStringLiteral("FixD"), kit::Integer, 0, 60000, {}, QStringLiteral("0")}},
        .trials = kit::TrialRules{.minFields = 6,
                                  .maxLines = 1000,
                                  .fields = {{2, kit::Integer, 1, 2, {kClassUnrelated, kClassRelated}}}}};
    return s;
}

Trial trialFrom(const kit::CheckedLine &line) {
    Trial t;
    t.st = line.text(0);
    t.sb = line.text(1);
    t.sfoe = line.integer(2);
    t.sstop = line.text(3);
    t.sftype = line.text(4);
    t.ssoa = line.fields().mid(5).join(QLatin1Char(','));
    return t;
}

bool isCorrect(int pairClass, int response) {
    return (pairClass == kClassUnrelated && response == kResponseUnrelated) ||
           (pairClass == kClassRelated && response == kResponseRelated);
}

void Engine::start(const kit::Checked &definition) {
    CalibrateTSC();
    trials_.clear();
    for (const kit::CheckedLine &line : definition.lines)
        trials_.push_back(trialFrom(line));
    fixMs_ = definition.integer(QStringLiteral("FixD"));
    pi_ = 0;
    correct_ = 0;
    rtSum_ = 0;
    Randomize();
    ra_ = trialOrder(definition.integer(QStringLiteral("randomize")) == 1 ? 1 : 0,
                     static_cast<int>(trials_.size()), kSwaps);
    running_ = true;
    p_.wait(kFirstTrialDelayMs);
    present();
}

void Engine::resumeState(kit::StateArchive &a) {
    a(ra_)(pi_)(correct_)(rtSum_);
    const int n = static_cast<int>(trials_.size());
    a.require(isTrialOrder(ra_, n) && pi_ >= 0 && pi_ < n);
}

void Engine::present() {
    p_.checkpoint(*this); // between trials: stored with the last line, or restored
    secondShown_ = false;
    p_.showFixation(true);
    p_.wait(fixMs_);
    p_.showFixation(false);
    p_.showFirstWord(trial().st);
}

KeyOutcome Engine::key(const kit::KeyPress &key) {
    if (!running_) return KeyOutcome::Ignored;
    if (key.key == Qt::Key_Space) {
        secondWord();
        return KeyOutcome::SecondWord;
    }
    const bool related = key.is(Qt::Key_1, true), unrelated = key.is(Qt::Key_3, true);
    // An answer before the second word has no reaction time of its own: the
    // participant is asked for the space bar, as for any other key.
    if ((related || unrelated) && secondShown_) {
        answer(related ? kResponseRelated : kResponseUnrelated);
        return KeyOutcome::Answered;
    }
    p_.attention(QStringLiteral("Please press the space bar to continue"));
    return KeyOutcome::Attention;
}

void Engine::secondWord() {
    p_.showFirstWord(QString());
    p_.showSecondWord(trial().sb);
    p_.wait(trial().sfoe);
    nct_ = GetTSC();
    crosstime_ = clock().tickCount();
    secondShown_ = true;
}

void Engine::answer(int response) {
    const int64_t rtMs = static_cast<uint32_t>(clock().tickCount() - crosstime_);
    p_.showTimes(tscToMicroseconds(nct_, GetTSC()) / 1000.0, rtMs);
    p_.showSecondWord(QString());
    logTrial(response, rtMs);
    if (isCorrect(trial().sfoe, response)) ++correct_;
    rtSum_ += static_cast<double>(rtMs);
    ++pi_;
    if (pi_ >= static_cast<int>(trials_.size()))
        finish();
    else
        present();
}

void Engine::logTrial(int response, int64_t rtMs) {
    const Trial &t = trial();
    p_.trialLine(QStringList{QString::number(pi_ + 1), QString::number(ra_[static_cast<size_t>(pi_)] + 1),
                             stamp_.sid, stamp_.sida, stamp_.session, kit::nowText(), stamp_.version,
                             t.sftype, t.st, t.sb, QString::number(t.sfoe), t.sstop,
                             QString::number(response), t.ssoa, QString::number(rtMs)}
                     .join(QLatin1Char(',')));
}

void Engine::finish() {
    running_ = false;
    p_.results(100.0 * correct_ / pi_, rtSum_ / pi_);
    p_.finished();
}

} // namespace vesk::ginhib
