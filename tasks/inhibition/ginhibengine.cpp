/*
 * Runs the word-pair relatedness trials. start turns each checked line into a Trial, reads FixD
 * and starts the sequence. Each trial then shows a fixation and the first word; the space bar
 * brings the second word and starts both clocks, and 1 or 3 answers. answer logs the trial, adds
 * to the correct count and the reaction-time sum, and moves on until finish reports accuracy and
 * mean time. resumeState archives the sequence and both totals at the checkpoint taken before each
 * trial.
 */
#include "tasks/inhibition/ginhibengine.h"

#include "app/clock.h"
#include "app/rng.h"
#include "app/timestampcounter.h"

#include <QStringList>

namespace vesk::ginhib {

// Field 2 is the pair class, an integer from 1 to 2 listed with the two class constants. FixD
// ranges from 0 to 60000 ms.
const kit::TaskSpec &spec() {
    static const kit::TaskSpec s{
        .columns = {kit::randomizeColumn(),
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
    // Everything from field 5 on is joined back with commas. For example, "a,b,1,x,y,10,20" gives
    // ssoa "10,20".
    t.ssoa = line.fields().mid(5).join(QLatin1Char(','));
    return t;
}

bool isCorrect(int pairClass, int response) {
    return (pairClass == kClassUnrelated && response == kResponseUnrelated) ||
           (pairClass == kClassRelated && response == kResponseRelated);
}

void Engine::start(const kit::Checked &definition) {
    // Calibration comes before any trial, so cycle-counter readings can be turned into
    // microseconds.
    CalibrateTSC();
    std::vector<Trial> trials;
    for (const kit::CheckedLine &line : definition.lines)
        trials.push_back(trialFrom(line));
    fixMs_ = definition.integer(QStringLiteral("FixD"));
    correct_ = 0;
    rtSum_ = 0;
    Randomize();
    seq_.start(std::move(trials), definition.integer(QStringLiteral("randomize")), kSwaps);
    p_.wait(kFirstTrialDelayMs);
    present();
}

void Engine::resumeState(kit::StateArchive &a) {
    seq_.archive(a);
    a(correct_)(rtSum_);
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
    if (!seq_.running()) return KeyOutcome::Ignored;
    // Pressing space again shows the second word again and restarts both clocks, so the reaction
    // time counts from the last press.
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
    // Both clocks start only after this wait, so the wait is not part of the reaction time.
    p_.wait(trial().sfoe);
    nct_ = GetTSC();
    crosstime_ = clock().tickCount();
    secondShown_ = true;
}

void Engine::answer(int response) {
    // Taking the difference as unsigned 32-bit keeps the time right across one wrap of the tick
    // count.
    const int64_t rtMs = static_cast<uint32_t>(clock().tickCount() - crosstime_);
    p_.showTimes(tscToMicroseconds(nct_, GetTSC()) / 1000.0, rtMs);
    p_.showSecondWord(QString());
    logTrial(response, rtMs);
    if (isCorrect(trial().sfoe, response)) ++correct_;
    rtSum_ += static_cast<double>(rtMs);
    if (seq_.next())
        present();
    else
        finish();
}

void Engine::logTrial(int response, int64_t rtMs) {
    const Trial &t = trial();
    p_.trialLine(QStringList{QString::number(seq_.position() + 1), QString::number(seq_.index() + 1),
                             stamp_.sid, stamp_.sida, stamp_.session, kit::nowText(), stamp_.version,
                             t.sftype, t.st, t.sb, QString::number(t.sfoe), t.sstop,
                             QString::number(response), t.ssoa, QString::number(rtMs)}
                     .join(QLatin1Char(',')));
}

void Engine::finish() {
    const int played = seq_.position(); // every trial, once the sequence is over
    // Example: 45 correct of 50 trials gives 90 percent. The mean is the time sum divided by the
    // same count.
    p_.results(100.0 * correct_ / played, rtSum_ / played);
    p_.finished();
}

} // namespace vesk::ginhib
