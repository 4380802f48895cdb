/*
 * Engine for negative priming. Each definition line holds a prime pair and a probe pair of
 * distractor and target letters. start reads the durations, shows "+++" and builds the sequence;
 * cut then loads the line, and display shows the prime. key scores each response against the shown
 * target and writes one trial line. It then shows the same line's probe, or moves to the next line
 * after the isi. After the last probe, finish stops the run and reports mean response time and
 * accuracy. Counters and letter pairs are archived so a resumed run can continue between prime and
 * probe.
 */
#include "tasks/further/negprimeengine.h"

#include "app/rng.h"

#include <QStringList>
#include <cmath>

namespace vesk::negp {

namespace {
kit::ColumnRule duration(const char *column) {
    // Every duration column is a whole number from 0 up, with "0" as its default.
    return {QString::fromLatin1(column), kit::Integer, 0, kit::kNoLimit, {}, QStringLiteral("0")};
}
} // namespace

const kit::TaskSpec &spec() {
    static const kit::TaskSpec s{.columns = {kit::randomizeColumn(), duration("FixD"), duration("PrimeD"),
                                             duration("break"), duration("isi")},
                                 .trials = kit::TrialRules{.minFields = kMinFields,
                                                           .maxLines = 1000,
                                                           .fields = {{kFieldType, kit::Integer}}}};
    return s;
}

int relationCode(const QString &pT, const QString &pD, const QString &t, const QString &d) {
    // previous_ is emptied at start and before each new line, so a prime's response gets
    // kNoPrevious.
    if (pT.isEmpty() && pD.isEmpty()) return kNoPrevious;
    if (pT == t && pD == d) return 1;
    if (pT == t) return 2;
    // For example, previous target A and distractor B against current target B and distractor A
    // gives 3: the roles are swapped.
    if (pD == t && pT == d) return 3;
    if (pD == t) return 4;
    if (pT == d) return 5; // pD != T holds here
    if (pD == d) return 6; // pT != T holds here
    return 7;
}

QString letterFor(const QString &typed) {
    // The four typed keys map to the letters A ... D. Any other text gives an empty result, which
    // the check in key never counts as correct.
    if (typed == QLatin1String("s")) return QStringLiteral("A");
    if (typed == QLatin1String("c")) return QStringLiteral("B");
    if (typed == QLatin1String("m")) return QStringLiteral("C");
    if (typed == QLatin1String("l")) return QStringLiteral("D");
    return {};
}

void Engine::start(const kit::Checked &definition) {
    fixd_ = definition.integer(QStringLiteral("FixD"));
    primeD_ = definition.integer(QStringLiteral("PrimeD"));
    probeD_ = definition.integer(QStringLiteral("break"));
    isi_ = definition.integer(QStringLiteral("isi"));
    trialNum_ = 0;
    correct_ = 0;
    rtSum_ = 0;
    previousTiming_ = 0;
    previous_ = {};
    lastPrimeWasBad_ = false;
    answerable_ = false;
    p_.wait(kStartWaitMs);
    p_.showText(QStringLiteral("+++"), false);
    p_.wait(fixd_);
    Randomize();
    seq_.start(definition.lines, definition.integer(QStringLiteral("randomize")), kSwaps);
    // The fixation "+++" and its wait come before the order is built, and the first display
    // follows cut.
    cut();
    display();
}

// The pair at order entry pi: the prime becomes current, the probe next.
void Engine::cut() {
    const kit::CheckedLine &line = seq_.current();
    current_ = {line.text(0), line.text(1)};
    next_ = {line.text(2), line.text(3)};
    type_ = line.text(kFieldType);
    prime_ = true;
}

void Engine::resumeState(kit::StateArchive &a) {
    seq_.archive(a);
    a(prime_)(lastPrimeWasBad_)(trialNum_)(correct_)(rtSum_)(previousTiming_);
    for (Letters *l : {&previous_, &current_, &next_})
        a(l->distractor)(l->target);
    a(type_);
    a.require(trialNum_ >= 0 && correct_ >= 0 && correct_ <= trialNum_);
}

void Engine::display() {
    p_.checkpoint(*this); // between displays: stored with the last line, or restored
    // A prime is shown for PrimeD ms, a probe for the "break" duration.
    currentDisplayTime_ = prime_ ? primeD_ : probeD_;
    // The distractor flanks the target on both sides; for example, distractor B and target A show
    // "BAB".
    p_.showText(current_.distractor + current_.target + current_.distractor, false);
    p_.wait(currentDisplayTime_);
    p_.showText(QString(), false);
    offset_.start();
    answerable_ = true;
}

bool Engine::key(const kit::KeyPress &key) {
    // Auto-repeated keys and presses with no text, such as a bare modifier, are not counted as
    // responses.
    if (!seq_.running() || !answerable_ || key.text.isEmpty() || key.autoRepeat) return false;
    answerable_ = false;
    // Timed from the moment the letters were cleared and rounded to whole ms. The sum includes
    // every response, correct or not.
    const double rt = std::round(offset_.elapsedMs());
    rtSum_ += rt;
    // Reset at each prime response, so the flag describes this line's prime only.
    if (prime_) lastPrimeWasBad_ = false;
    // An empty target never counts as correct, even against an unmapped key that also yields "".
    const bool correct = !current_.target.isEmpty() && letterFor(key.text) == current_.target;
    if (correct) {
        ++correct_;
    } else {
        p_.showText(QStringLiteral("ERROR"), true);
        p_.wait(fixd_);
        p_.showText(QString(), false);
        if (prime_) lastPrimeWasBad_ = true;
    }
    // Computed before previous_ is replaced, so a probe is compared with its own prime.
    const int code =
        relationCode(previous_.target, previous_.distractor, current_.target, current_.distractor);
    ++trialNum_;
    // A probe response is marked invalid when its prime was answered wrongly.
    const bool invalid = !prime_ && lastPrimeWasBad_;
    p_.trialLine(QStringList{
        QString::number(trialNum_), QString::number(seq_.position() + 1), stamp_.sid, stamp_.sida,
        stamp_.session, kit::nowText(), stamp_.version, QString::number(code),
        QStringLiteral("%1 To %2").arg(previousTiming_).arg(currentDisplayTime_), current_.distractor,
        current_.target, QString::number(rt, 'f', 0), correct ? QStringLiteral("0") : QStringLiteral("-1"),
        type_, invalid ? QStringLiteral("1") : QStringLiteral("0")}
                     .join(QLatin1Char(',')));
    previous_ = current_;
    previousTiming_ = currentDisplayTime_;
    p_.showText(QStringLiteral("+++"), false);
    // After a prime, the probe of the same line follows the "+++" after fixd_ ms.
    if (prime_) {
        prime_ = false;
        current_ = next_;
        p_.wait(fixd_);
        display();
        return true;
    }
    // The last line's probe ends the run.
    if (seq_.position() + 1 >= seq_.count()) {
        finish();
        p_.finished();
        return true;
    }
    seq_.next();
    // Resetting these makes the next line's prime record no previous pair and a timing starting
    // from 0.
    previousTiming_ = 0;
    previous_ = {};
    cut();
    p_.wait(isi_);
    display();
    return true;
}

QString Engine::meanRtText() const {
    // Guards against division by zero; for example, 3 responses totalling 1500 ms give "500.00".
    return QString::number(trialNum_ > 0 ? rtSum_ / trialNum_ : 0.0, 'f', 2);
}

QString Engine::accuracyText() const {
    // For example, 7 correct out of 8 gives "87.50".
    return QString::number(trialNum_ > 0 ? 100.0 * correct_ / trialNum_ : 0.0, 'f', 2);
}

void Engine::finish() {
    // Returns early once stopped, so leaving the form after a normal end does not report the
    // results twice.
    if (!seq_.running()) return;
    seq_.stop();
    answerable_ = false;
    p_.showText(QString(), false);
    p_.hubResults(meanRtText(), accuracyText());
}

} // namespace vesk::negp
