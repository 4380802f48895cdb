/*
 * Engine for picture rating and recognition. start copies the trial lines and the two durations,
 * builds the order ra_ with trialOrder and presents the first trial. present checkpoints, then
 * shows the fixation, then the picture, then the choices, and finally starts the clock. next
 * checks the answers, writes one trial line and advances pi_ until the lines run out. running_ and
 * waiting_ gate next, so each presented trial records one answer.
 */
#include "tasks/further/mprimeengine.h"

#include "app/rng.h"
#include "data/definitionfields.h"
#include "tasks/trialorder.h"

#include <QStringList>
#include <cmath>

namespace vesk::mprime {

const kit::TaskSpec &spec() {
    static const kit::TaskSpec s{
        .columns = {{QStringLiteral("randomize"),
                     kit::Integer,
                     -kit::kNoLimit,
                     kit::kNoLimit,
                     {},
                     QStringLiteral("0")},
                    {QStringLiteral("FixD"), kit::Integer, 0, kit::kNoLimit, {}, QStringLiteral("0")},
                    {QStringLiteral("PrimeD"), kit::Integer, 0, kit::kNoLimit, {}, QStringLiteral("0")}},
        .trials = kit::TrialRules{.minFields = kParts,
                                  .maxLines = 1000,
                                  .fields = {{2, kit::Integer, kStudy, kRecognition}, {5, kit::Integer, 0}}}};
    return s;
}

QString checkParts(const kit::Checked &definition) {
    for (const kit::CheckedLine &l : definition.lines)
        if (l.count() > kParts) {
            const QStringList rest = l.fields().mid(kParts - 1);
            return DefinitionError(definition.name(), QStringLiteral("trials"), rest.join(QLatin1Char(',')),
                                   QStringLiteral("a whole number"), l.lineNumber(), kParts)
                .message();
        }
    return {};
}

int responseCode(int rating, int oldNew, int remKnow) {
    // For example, rating index 6 (rating 7), Old (0) and Know (1) give 100·7 + 10·1 + 2 = 712.
    return 100 * (rating + 1) + 10 * (oldNew + 1) + (remKnow + 1);
}

const kit::CheckedLine &Engine::line() const {
    // ra_ maps a position to a line index. pi_ must lie within the lines; start sets it to 0 and
    // resumeState requires it.
    return lines_[static_cast<size_t>(ra_[static_cast<size_t>(pi_)])];
}

int Engine::sfoe() const {
    // Returns 0 when not running, so line() is never called on a finished or unstarted run.
    return running_ ? line().integer(2) : 0;
}

void Engine::start(const kit::Checked &definition) {
    lines_ = definition.lines;
    fixd_ = definition.integer(QStringLiteral("FixD"));
    primeD_ = definition.integer(QStringLiteral("PrimeD"));
    Randomize();
    // Only a randomize value of 1 selects order mode 1; every other value, negatives included,
    // gives mode 0.
    ra_ = trialOrder(definition.integer(QStringLiteral("randomize")) == 1 ? 1 : 0,
                     static_cast<int>(lines_.size()), kSwaps);
    pi_ = 0;
    running_ = true;
    waiting_ = false;
    p_.clearChoices();
    p_.wait(kStartWaitMs);
    present();
}

void Engine::resumeState(kit::StateArchive &a) {
    a(ra_)(pi_);
    // A restored order must fit the current line count, and pi_ must name one of the lines.
    a.require(isTrialOrder(ra_, static_cast<int>(lines_.size())) && pi_ >= 0 &&
              pi_ < static_cast<int>(lines_.size()));
}

void Engine::present() {
    p_.checkpoint(*this); // between trials: stored with the last line, or restored
    const kit::CheckedLine &l = line();
    p_.showFixation(true);
    p_.wait(fixd_);
    p_.showFixation(false);
    p_.loadPicture(l.text(0));
    p_.showPicture(true);
    p_.wait(primeD_);
    p_.showPicture(false);
    p_.showChoices(l.integer(2));
    // The clock starts only after this delay, so the recorded time excludes it.
    p_.wait(l.integer(5));
    clock_.start();
    waiting_ = true;
}

Engine::Next Engine::next(Answer a) {
    if (!running_ || !waiting_) return Next::Ignored;
    const kit::CheckedLine &l = line();
    if (l.integer(2) == kStudy) {
        // Study trials show only the rating, so the two judgements are filled as New and Guess.
        // For example, rating index 4 gives 500 + 20 + 3 = 523.
        a.oldNew = kNew;
        a.remKnow = kGuess;
    }
    if (a.rating < 0 || a.oldNew < 0 || a.remKnow < 0) return Next::Incomplete;
    waiting_ = false;
    // The elapsed time is floored to whole ms.
    const double rt = std::floor(clock_.elapsedMs());
    p_.trialLine(QStringList{
        QString::number(pi_ + 1), QString::number(ra_[static_cast<size_t>(pi_)] + 1), stamp_.sid, stamp_.sida,
        stamp_.session, kit::nowText(), stamp_.version, l.text(4), l.text(0), l.text(1), l.text(2), l.text(3),
        QString::number(responseCode(a.rating, a.oldNew, a.remKnow)), l.text(5), QString::number(rt, 'f', 0)}
                     .join(QLatin1Char(',')));
    // Selections are cleared before the next trial is presented, so it starts unanswered.
    p_.clearChoices();
    ++pi_;
    if (pi_ < static_cast<int>(lines_.size())) {
        present();
        return Next::Recorded;
    }
    // With running_ false, further Next presses return Ignored.
    running_ = false;
    p_.hubResults(QStringLiteral("0.00"), QStringLiteral("0.00"));
    p_.finished();
    return Next::Recorded;
}

} // namespace vesk::mprime
