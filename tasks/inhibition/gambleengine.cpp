/*
 * Runs the two-door choice game as a chain of trials that the form drives through calls. start
 * sets up the settings, the order and the first interval. Each trial then goes offerNext,
 * showDoors and choose, either directly or through timeUp. choose presents the outcome, logs the
 * trial, pads it in scanner-paced mode and moves on to the next trial or to finish. Every screen
 * change, wait, marker and log row goes through the presenter p_. The shared state is the position
 * pi_ into the order ra_, the points, the choice clock and run times measured from runStart_.
 * resumeState stores and restores these at the checkpoint taken between trials.
 */
#include "tasks/inhibition/gambleengine.h"

#include "app/clock.h"
#include "app/rng.h"
#include "tasks/trialorder.h"

namespace vesk::gamble {

namespace {

// Builds an integer column rule bounded by min and max, unbounded on both sides unless given, with
// the same text "0" in its last slot for every column.
kit::ColumnRule integerColumn(const char *column, double min = -kit::kNoLimit, double max = kit::kNoLimit) {
    return {QLatin1String(column), kit::Integer, min, max, {}, QStringLiteral("0")};
}

} // namespace

// Built once on first call and returned by reference. fixt and framewidth have no lower bound, so
// they may be zero or negative, which turns off the jitter (fixt below 2) or the scanner pacing
// (framewidth below 1). FixD may go as low as minus the longest duration. Each line needs at least
// four fields, so both outcome fields exist.
const kit::TaskSpec &spec() {
    static const kit::TaskSpec s{
        .columns = {integerColumn("randomize"), integerColumn("PrimeD", 0, kMaxDurationMs),
                    integerColumn("MaskD", 0, kMaxDurationMs), integerColumn("PtTISI", 0, kMaxDurationMs),
                    integerColumn("fixt", -kit::kNoLimit, kMaxDurationMs),
                    integerColumn("FixD", -kMaxDurationMs, kMaxDurationMs),
                    integerColumn("framewidth", -kit::kNoLimit, kMaxDurationMs), integerColumn("FMRI"),
                    integerColumn("InputDev"), integerColumn("EEG")},
        .trials = kit::TrialRules{.minFields = kOutcomeFieldB + 1, .maxLines = kMaxTrials}};
    return s;
}

Outcome outcomeOf(const kit::CheckedLine &line) {
    // Both fields are trimmed first, so " 1" and "1 " still give a loss, while "1" with "2", or
    // "3" with "3", gives a win.
    const QString a = line.text(kOutcomeFieldA).trimmed(), b = line.text(kOutcomeFieldB).trimmed();
    const bool loss = a == b && (a == QLatin1String("1") || a == QLatin1String("2"));
    return loss ? Outcome::Loss : Outcome::Win;
}

std::optional<int> automaticChoice(const kit::CheckedLine &line, int inputDev) {
    // Only field A decides. With InputDev 0 a "1" picks the left door and anything else the right
    // one. With InputDev 1 the sides turn around, so "1" picks the right key.
    const bool first = line.text(kOutcomeFieldA).trimmed() == QLatin1String("1");
    if (inputDev == 0) return first ? kLeftDoor : kRightDoor;
    if (inputDev == 1) return first ? kRightKey : kLeftKey;
    return std::nullopt;
}

// FMRI counts as on only when it is exactly 1. framewidth is kept both as a number and as its
// text, and the text goes into each trial's log row.
Settings Settings::of(const kit::Checked &d) {
    Settings s;
    s.randomize = d.integer(QStringLiteral("randomize"));
    s.primeD = d.integer(QStringLiteral("PrimeD"));
    s.maskD = d.integer(QStringLiteral("MaskD"));
    s.ptTisi = d.integer(QStringLiteral("PtTISI"));
    s.fixt = d.integer(QStringLiteral("fixt"));
    s.fixD = d.integer(QStringLiteral("FixD"));
    s.framewidth = d.integer(QStringLiteral("framewidth"));
    s.framewidthText = d.text(QStringLiteral("framewidth"));
    s.fmri = d.integer(QStringLiteral("FMRI")) == 1;
    s.inputDev = d.integer(QStringLiteral("InputDev"));
    s.name = d.name();
    return s;
}

void Engine::start(const kit::Checked &definition) {
    s_ = Settings::of(definition);
    lines_ = definition.lines;
    Randomize();
    // The order is built after Randomize, so it follows the fresh seed. It holds one entry per
    // definition line, arranged according to the randomize setting.
    ra_ = trialOrder(s_.randomize, static_cast<int>(lines_.size()), kSwaps);
    pi_ = 0;
    points_ = 0;
    running_ = true;
    // Stopping the clock keeps doorsShown false until showDoors starts it.
    clock_.stop();
    p_.showNextButton(false);
    p_.showDoors(false);
    p_.showOutcome(Outcome::None);
    p_.showFixation(true);
    p_.marker(kMarkerFixation);
    // One drawn interval serves both as the wait before the first trial and as the value logged as
    // the first interval.
    firstIti_ = lastIti_ = drawInterval();
    p_.wait(firstIti_);
    trialLength_ = s_.framewidth;
    runStart_ = clock().tickCount();
    prevEnd_ = 0;
    // The first trial is measured from a notional start FixD + the interval before it.
    lastEnd_ = s_.fixD + firstIti_;
    p_.marker(kMarkerDoors);
    offerNext();
}

void Engine::resumeState(kit::StateArchive &a) {
    // The order of the archive calls is the stored layout, so these fields must be written and
    // read in exactly this sequence.
    a(ra_)(pi_)(points_)(firstIti_)(lastIti_);
    // The run's clock goes on from where it stood.
    qint64 elapsed = sinceStart();
    a(elapsed)(choiceTime_)(prevEnd_)(lastEnd_)(trialLength_);
    // On load the run start is set back by the stored elapsed time, so sinceStart carries on from
    // the saved value. For example, elapsed 90000 at tick count 500000 gives runStart_ 410000.
    if (a.loading()) runStart_ = clock().tickCount() - static_cast<uint32_t>(elapsed);
    const int n = static_cast<int>(lines_.size());
    // The archive's require check rejects a state whose order does not fit the current line count,
    // whose pi_ is outside the lines, or whose elapsed time is negative.
    a.require(isTrialOrder(ra_, n) && pi_ >= 0 && pi_ < n && elapsed >= 0);
}

QString Engine::cannotResume() const {
    // Only scanner-paced runs, with framewidth 1 or more, give a reason here. Any other run gets a
    // null QString.
    return s_.scannerPaced() ? QStringLiteral("a scanner-paced run cannot go on in a new scan") : QString();
}

void Engine::offerNext() {
    p_.checkpoint(*this); // between trials: stored with the last line, or restored
    // In FMRI mode the doors come at once. Otherwise the form's next-round button calls showDoors,
    // but only while waitingForButton_ is set.
    if (s_.fmri) {
        showDoors();
        return;
    }
    waitingForButton_ = true;
    p_.showNextButton(true);
}

void Engine::showDoors() {
    // A repeated call while the doors already show returns here, so the choice clock is never
    // restarted mid-trial.
    if (!running_ || doorsShown()) return;
    waitingForButton_ = false;
    p_.showDoors(true);
    p_.showFixation(false);
    p_.showNextButton(false);
    p_.wait(0); // the doors are on screen before their marker and the clock
    p_.marker(kMarkerDoors);
    clock_.start();
    // The limit is the frame width when the run is scanner-paced, else 4000 ms. When it expires,
    // the form's Timer1 calls timeUp.
    p_.timer(true, s_.limitMs());
}

bool Engine::timeUp() {
    // The limit timer is stopped before the automatic choice. With an InputDev other than 0 or 1
    // there is no choice, so the trial then waits for a key with no further limit.
    if (!running_ || !doorsShown()) return false;
    p_.timer(false, 0);
    const std::optional<int> code = automaticChoice(line(), s_.inputDev);
    return code && choose(*code, true);
}

bool Engine::choose(int code, bool timedOut) {
    if (!running_ || !clock_.running()) return false;
    // The time limit's choice is never under the floor; a participant's may be.
    const std::optional<double> rt = timedOut ? std::optional<double>(clock_.elapsedMs()) : clock_.take();
    // take gives nothing for a participant's choice it rejects. The clock then keeps running and
    // the doors stay up.
    if (!rt) return false;
    clock_.stop();
    // Taken before the outcome's waits, so it marks the moment of choice in run time.
    choiceTime_ = sinceStart();
    p_.timer(false, 0);
    p_.marker(kMarkerChoice);
    const Outcome outcome = outcomeOf(line());
    // Example: two wins and one loss give 2 + 2 - 1 = 3 points.
    points_ += outcome == Outcome::Loss ? kLossPoints : kWinPoints;
    presentOutcome(outcome);
    // The interval is drawn anew for each trial and waited with the fixation on. With fixt below 2
    // it is always PtTISI.
    lastIti_ = drawInterval();
    p_.wait(lastIti_);
    // logTrial runs before padTrial, so the choice time it writes is the one taken at the choice,
    // before any padding.
    logTrial(code, *rt);
    const int pad = padTrial(timedOut);
    // The debug text shows code 9 in place of the automatic choice for a timed-out trial.
    debug(timedOut ? kTimedOutCode : code, *rt, pad, timedOut);
    // pi_ moves on before offerNext, so the checkpoint there stores the next trial's position.
    ++pi_;
    if (pi_ < static_cast<int>(lines_.size()))
        offerNext();
    else
        finish();
    return true;
}

void Engine::presentOutcome(Outcome outcome) {
    // The fixation shows for PrimeD ms, then the arrow for MaskD ms, then the fixation again. It
    // stays on through the interval that choose waits next.
    p_.showDoors(false);
    p_.showFixation(true);
    p_.wait(s_.primeD);
    p_.showFixation(false);
    p_.showOutcome(outcome);
    p_.marker(outcome == Outcome::Loss ? kMarkerLoss : kMarkerWin);
    p_.wait(s_.maskD);
    p_.showFixation(true);
    p_.showOutcome(Outcome::None);
    p_.marker(kMarkerFixation);
}

void Engine::logTrial(int code, double rt) {
    const kit::CheckedLine &l = line();
    // One comma-joined row holds, in this order: the trial number from 1, the line's own number in
    // the definition, the stamp fields and time, the raw line, the choice code, the
    // whole-millisecond reaction time, the definition name, the choice time, the framewidth text,
    // the first interval, and the trial length when scanner-paced (0 otherwise).
    p_.trialLine(QStringList{QString::number(pi_ + 1), QString::number(l.lineNumber()), stamp_.sid,
                             stamp_.sida, stamp_.session, kit::nowText(), stamp_.version, l.joined(),
                             QString::number(code), QString::number(rt, 'f', 0), s_.name,
                             QString::number(choiceTime_), s_.framewidthText, QString::number(firstIti_),
                             QString::number(s_.scannerPaced() ? trialLength_ : 0)}
                     .join(QLatin1Char(',')));
}

// Example: framewidth 6000, prevEnd_ 3500 and a choice at 8000 give a length of 4500, so 1500 ms
// is padded. choiceTime_ is then re-read, so it covers the outcome, interval and pad waits, and
// lastEnd_ takes that value. Without padding, lastEnd_ is the unpadded choice time.
int Engine::padTrial(bool timedOut) {
    // prevEnd_ takes the last trial's end before lastEnd_ is moved on to this one.
    prevEnd_ = lastEnd_;
    int pad = 0;
    if (s_.scannerPaced()) {
        trialLength_ = choiceTime_ - prevEnd_;
        if (trialLength_ < s_.framewidth) {
            pad = static_cast<int>(s_.framewidth - trialLength_);
            p_.timer(false, 0);
            p_.showOutcome(Outcome::None);
            p_.wait(pad);
            choiceTime_ = sinceStart();
            trialLength_ = choiceTime_ - prevEnd_;
        }
        // The no-response screen appears only in scanner-paced runs, and only after any padding.
        if (timedOut) {
            p_.showNoResponse(true);
            p_.wait(kNoResponseMs);
            p_.showNoResponse(false);
        }
    }
    lastEnd_ = choiceTime_;
    return pad;
}

void Engine::debug(int code, double rt, int pad, bool timedOut) {
    // The timer row always reads "false" because choose has already stopped the limit timer. "Left
    // time" is the padding waited.
    const auto row = [](const char *label, const QString &value) {
        return QLatin1String(label) + value + QLatin1Char('\n');
    };
    const auto n = [](qint64 v) { return QString::number(v); };
    QString t = QStringLiteral("Debug Data     : \n");
    t += row("Pi             : ", n(pi_));
    t += row("Timer enabled  : ", QStringLiteral("false"));
    t += row("Timer1 int     : ", n(s_.limitMs()));
    t += row("Framewidth Set : ", n(s_.framewidth));
    t += row("Framewidth Cur : ", n(trialLength_));
    t += row("lasttottime    : ", n(prevEnd_));
    t += row("Running time   : ", n(choiceTime_));
    t += row("Left time      : ", n(pad));
    t += row("Response time  : ", QString::number(rt, 'f', 0));
    t += row("Jitter time    : ", n(lastIti_));
    t += row("Fix type       : ", n(s_.fixt));
    t += row("Prime T ISI    : ", n(s_.ptTisi));
    t += row("Fix duration   : ", n(s_.fixD));
    t += QStringLiteral("Resp : ") + n(code) + QLatin1Char(' ') +
         (timedOut ? QStringLiteral("Time expired") : QStringLiteral("Response from participant"));
    p_.debugText(t);
}

void Engine::finish() {
    // Clearing running_ and waitingForButton_ makes later button presses, clicks and timer ticks
    // ignored. The total points then show as the final message.
    running_ = false;
    waitingForButton_ = false;
    p_.timer(false, 0);
    p_.showOutcome(Outcome::None);
    p_.showDoors(false);
    p_.showFixation(true);
    p_.message(QLatin1String(kPointsText) + QString::number(points_));
    p_.finished();
}

const kit::CheckedLine &Engine::line() const {
    // pi_ indexes the order, and the order's entry indexes lines_, so pi_ must be below the line
    // count.
    return lines_[static_cast<size_t>(ra_[static_cast<size_t>(pi_)])];
}

int Engine::drawInterval() const {
    // With fixt below 2 there is no jitter. Otherwise Random(fixt) is added to PtTISI.
    return s_.fixt < 2 ? s_.ptTisi : s_.ptTisi + Random(s_.fixt);
}

qint64 Engine::sinceStart() const {
    // Taking the difference as unsigned 32-bit keeps the elapsed time right across one wrap of the
    // tick count.
    return static_cast<uint32_t>(clock().tickCount() - runStart_);
}

} // namespace vesk::gamble
