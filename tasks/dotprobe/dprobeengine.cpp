/*
 * Runs dot-probe trials through a presenter whose waits block. start reads the settings, builds
 * the trial order and presents the first trial: fixation, optional jitter, stimulus pair, then the
 * probe, at whose onset the response clock starts. A response from keys, the joystick tick or the
 * timeout goes through respond, which logs a trial line, scores it and, in moveOn, presents the
 * next trial inside the same call or ends the run. busy_ is set around these nested steps, so
 * responses arriving during the waits are ignored. Stats can be carried in from a previous run,
 * and resumeState stores the position and timing for a run continued after a crash.
 */
#include "tasks/dotprobe/dprobeengine.h"

#include "app/clock.h"
#include "app/rng.h"
#include "tasks/trialorder.h"

#include <cmath>

namespace vesk::dprobe {

// Stimulus types 2 ... 5 give onset markers 3, 5, 7 and 15; showStimulusPair adds 1 when the probe
// is at the bottom, so type "3" with the probe below sends 6. Other types send no new code.
int stimulusMarker(const QString &sftype) {
    if (sftype == QLatin1String("2")) return 3;
    if (sftype == QLatin1String("3")) return 5;
    if (sftype == QLatin1String("4")) return 7;
    if (sftype == QLatin1String("5")) return 15;
    return 0;
}

// Probe "1" gives 9 and "2" gives 11, again plus 1 for a bottom probe.
int probeMarker(const QString &sfoe) {
    if (sfoe == QLatin1String("1")) return 9;
    if (sfoe == QLatin1String("2")) return 11;
    return 0;
}

bool showsPictures(int mode) {
    return mode == 0 || mode == 4 || mode == 5 || mode == 6;
}
bool showsWords(int mode) {
    return mode == 1 || mode == 3;
}
bool isSide(int mode) {
    return mode == 5 || mode == 6;
}

const kit::TaskSpec &spec() {
    // `integer` builds an integer column with the default text given; `required` builds one
    // without a default text.
    const auto integer = [](const char *column, double min, double max, const char *empty) {
        return kit::ColumnRule{QString::fromLatin1(column), kit::Integer, min, max, {},
                               QString::fromLatin1(empty)};
    };
    const auto required = [](const char *column, double min, double max) {
        return kit::ColumnRule{QString::fromLatin1(column), kit::Integer, min, max};
    };
    // Built once, on the first call. Trial lines need at least 7 fields, and field 5, the SOA,
    // must be an integer 0 ... 60000.
    static const kit::TaskSpec s{
        .columns = {integer("whatisit", 0, 6, "0"), integer("randomize", -kit::kNoLimit, kit::kNoLimit, "0"),
                    required("FixD", 0, 60000), integer("fixt", 0, 60000, "0"), required("PrimeD", 0, 60000),
                    integer("framewidth", 0, 600000, "0"),
                    integer("InputDev", -kit::kNoLimit, kit::kNoLimit, "1"),
                    integer("break", 0, kit::kNoLimit, "0"), integer("alevelchange", 0, kit::kNoLimit, "0"),
                    integer("DoubleS", -kit::kNoLimit, kit::kNoLimit, "0"),
                    integer("EEG", -kit::kNoLimit, kit::kNoLimit, "0"), integer("stypes", 0, 1, "0"),
                    integer("widepic", 1, 4000, "201"), integer("heightpic", 1, 4000, "161"),
                    integer("stretchpic", -kit::kNoLimit, kit::kNoLimit, "0"),
                    integer("autosizepic", -kit::kNoLimit, kit::kNoLimit, "0")},
        .trials =
            kit::TrialRules{.minFields = 7, .maxLines = kMaxTrials, .fields = {{5, kit::Integer, 0, 60000}}}};
    return s;
}

Settings Settings::from(const kit::Checked &d) {
    Settings s;
    s.mode = d.integer(QStringLiteral("whatisit"));
    s.randomize = d.integer(QStringLiteral("randomize"));
    s.fixD = d.integer(QStringLiteral("FixD"));
    s.fixt = d.integer(QStringLiteral("fixt"));
    s.primeD = d.integer(QStringLiteral("PrimeD"));
    s.framewidth = d.integer(QStringLiteral("framewidth"));
    // The framewidth text is kept as written, since the trial line logs it that way.
    s.framewidthText = d.text(QStringLiteral("framewidth"));
    s.inputDev = d.integer(QStringLiteral("InputDev"));
    s.breakEvery = d.integer(QStringLiteral("break"));
    s.alevelchange = d.integer(QStringLiteral("alevelchange"));
    s.doubleS = d.integer(QStringLiteral("DoubleS"));
    s.eeg = d.integer(QStringLiteral("EEG"));
    s.name = d.name();
    return s;
}

// Only types 2 ... 4 have a condition; kConditions means none, and goodTrial then skips the
// per-condition mean.
Condition conditionOf(const QString &sftype, bool probeTop) {
    if (sftype == QLatin1String("2")) return probeTop ? Nnt : Nnb;
    if (sftype == QLatin1String("3")) return probeTop ? Dnt : Dnb;
    if (sftype == QLatin1String("4")) return probeTop ? Ndt : Ndb;
    return kConditions;
}

// Trial-line fields.
namespace {
// Trial-line field order: top stimulus, bottom stimulus, probe letter, probe side, stimulus type,
// SOA, stimulation level.
enum Field { St, Sb, Sfoe, Sstop, Sftype, Ssoa, Tmslevel };
bool probeTop(const kit::CheckedLine &l) {
    return l.text(Sstop) == QLatin1String("1");
}
} // namespace

const kit::CheckedLine &Engine::line() const {
    // ra_ maps the position pi_ to a line index; pi_ must be below trialCount().
    return lines_[static_cast<size_t>(ra_[static_cast<size_t>(pi_)])];
}

double Engine::tickNow() const {
    return static_cast<double>(clock().tickCount());
}

void Engine::sendMarker(int value) {
    // A value of 0 keeps lastMarker_, so EEG kind 3 sends the previous code again; kinds 1 and 2
    // always send kSerialMarker, and other kinds send nothing.
    if (value > 0) lastMarker_ = value;
    const int kind = s_.eeg;
    if (kind == 3)
        p_.marker(lastMarker_);
    else if (kind == 1 || kind == 2)
        p_.marker(kSerialMarker);
}

void Engine::setTimer(bool on) {
    // The presenter is only told about changes, so repeated calls with the same state cost
    // nothing.
    if (on == timerOn_) return;
    timerOn_ = on;
    p_.timer(on, kTimerIntervalMs);
}

void Engine::start(const kit::Checked &definition, const Stats &carried, bool savedGame) {
    s_ = Settings::from(definition);
    lines_ = definition.lines;
    ra_ = trialOrder(s_.randomize, static_cast<int>(lines_.size()), kSwaps);
    stats_ = Stats{};
    // The level always carries over; a saved game carries all stats; levelchange starts from 0
    // either way.
    stats_.level = carried.level;
    if (savedGame) stats_ = carried;
    stats_.levelchange = 0;
    pi_ = 0;
    accu_ = 0;
    meanrt_ = 0;
    jittertime_ = 0;
    totalTime_ = 0;
    lastCode_ = 0;
    timerOn_ = false;
    // With no trial lines the run never starts and nothing is shown.
    running_ = !lines_.empty();
    if (!running_) return;
    // Responses are refused while the first trial is being presented.
    busy_ = true;
    // A scanner-paced run keeps the timer on throughout.
    if (s_.framewidth > 0) {
        totalTime_ = s_.framewidth;
        setTimer(true);
    }
    // The side-joystick mode needs the timer for polling buttons; other modes show a response
    // button instead.
    if (s_.mode == static_cast<int>(Mode::SideJoystick))
        setTimer(true);
    else
        p_.showResponseButton(true);
    p_.wait(kStartWaitMs);
    present(true);
    busy_ = false;
}

void Engine::resumeState(kit::StateArchive &a) {
    // Save and load walk the same fields in the same order, so the two must change together.
    a(ra_)(pi_)(accu_)(meanrt_)(lastRt_)(lastMarker_)(lastCode_);
    a(stats_.level)(stats_.levelchange)(stats_.totn)(stats_.totcorrect)(stats_.accuracy);
    a(stats_.overallrt)(stats_.overallrt2)(stats_.mean)(stats_.count);
    // The scanner clock goes on from where it stood: kept as time since the run began.
    double elapsed = tickNow() - fmriconst_;
    a(elapsed)(runningtime_)(lasttottime_)(jittertime_);
    if (a.loading()) fmriconst_ = tickNow() - elapsed;
    // A loaded state is only accepted with a valid order for the current lines and a position
    // inside it.
    a.require(isTrialOrder(ra_, trialCount()) && pi_ >= 0 && pi_ < trialCount());
}

QString Engine::cannotResume() const {
    return s_.framewidth > 0 ? QStringLiteral("a scanner-paced run cannot go on in a new scan") : QString();
}

void Engine::present(bool first) {
    // When the checkpoint stored or restored state, this trial is not treated as first, so a
    // resumed run keeps its scanner zero.
    if (p_.checkpoint(*this)) first = false; // between trials: stored, or restored
    const kit::CheckedLine &l = line();
    p_.showFixation(true); // P1
    sendMarker(kMarkFixation);
    p_.wait(s_.fixD); // P2
    // Jitter only applies with fixt above 1: kJitterBaseMs plus a random part drawn from fixt.
    if (s_.fixt > 1) {
        jittertime_ = kJitterBaseMs + Random(s_.fixt);
        p_.wait(static_cast<int>(jittertime_));
    }
    if (first) { // P3
        // The scanner zero is set on the first trial only, after fixation and jitter.
        fmriconst_ = tickNow();
        lasttottime_ = 0;
    }
    p_.loadStimuli(s_.mode, l.text(St), l.text(Sb)); // P4
    // Side modes keep the fixation cross on while the stimuli show.
    if (!isSide(s_.mode)) p_.showFixation(false);    // P5
    p_.wait(s_.fixD);                                // P6
    showStimulusPair(l);
    showProbe(l);
}

void Engine::showStimulusPair(const kit::CheckedLine &l) {
    if (s_.doubleS == 2) p_.stimulate(l.text(Tmslevel)); // P7
    p_.showStimuli(true);                                // P8
    const int stim = stimulusMarker(l.text(Sftype));
    sendMarker(stim > 0 ? stim + (probeTop(l) ? 0 : 1) : 0);
    int shown = s_.primeD; // P9
    // Side modes shift the prime time by Random(kSidePrimeSpreadMs) minus half the spread, never
    // below 0.
    if (isSide(s_.mode)) shown = std::max(0, shown + Random(kSidePrimeSpreadMs) - kSidePrimeSpreadMs / 2);
    p_.wait(shown);
    p_.showStimuli(false); // P10
    // The gap before the probe is the trial line's SOA.
    p_.wait(l.integer(Ssoa));
}

void Engine::showProbe(const kit::CheckedLine &l) {
    const bool top = probeTop(l); // P11
    // Probe "1" shows F; every other value shows E.
    p_.showProbe(l.text(Sfoe) == QLatin1String("1") ? QStringLiteral("F") : QStringLiteral("E"), top);
    const int probe = probeMarker(l.text(Sfoe)); // P12: always at probe onset
    sendMarker(probe > 0 ? probe + (top ? 0 : 1) : 0);
    if (isSide(s_.mode)) {
        // Side modes show the probe only for kSideProbeMs.
        p_.wait(kSideProbeMs);
        p_.hideProbe();
    }
    // Probe onset is where the response clock, the tick-based RT in score and the timeout count
    // all start.
    crosstime_ = tickNow(); // P13
    totalTime_ = 0;         // the timeout counts from this probe
    clock_.start();
}

int Engine::responseCode(Source source, int code) const {
    // Left and right codes pass unchanged from any source; every other code becomes kRespOther,
    // and a timeout always gives kRespTimeout.
    switch (source) {
    case Source::Timeout:
        return kRespTimeout;
    case Source::Key:
    case Source::Joystick:
        return code == kRespLeft || code == kRespRight ? code : kRespOther;
    case Source::Mouse:
        break;
    }
    return code == kRespLeft || code == kRespRight ? code : kRespOther;
}

bool Engine::respond(Source source, int code) {
    if (!running_ || busy_) return false;
    const auto rt = clock_.take();
    // No time from the clock means no probe is waiting for an answer, so the response is dropped.
    if (!rt) return false;
    busy_ = true;
    clock_.stop();
    lastRt_ = *rt;
    timedOut_ = source == Source::Timeout;
    const int resp = responseCode(source, code);
    lastCode_ = resp;
    // For the first trial the previous reference is fixation plus jitter; later it is the previous
    // response's running time.
    lasttottime_ = pi_ == 0 ? s_.fixD + jittertime_ : runningtime_;
    runningtime_ = tickNow() - fmriconst_;
    // Pacing runs before the marker, so in scanner runs the response marker goes out after the
    // frame is filled.
    if (s_.framewidth > 0) pace();
    if (timedOut_) p_.wait(kTimeoutExtraWaitMs);
    sendMarker(resp == kRespLeft      ? kMarkResponseLeft
               : resp == kRespRight   ? kMarkResponseRight
               : resp == kRespTimeout ? kMarkTimeout
                                      : 0);
    record(resp, *rt);
    score(resp, *rt);
    // moveOn presents the next trial inside this call, which is why busy_ stays set until it
    // returns.
    moveOn();
    busy_ = false;
    return true;
}

// Scanner pacing: a trial lasts at least `framewidth` from the previous response.
void Engine::pace() {
    // Time since the previous response; with framewidth 2000 and d 1500 the code waits 500 ms
    // more. The timer is off during that wait so no poll answers the hidden probe.
    const double d = runningtime_ - lasttottime_;
    if (d < s_.framewidth) {
        setTimer(false);
        p_.hideProbe();
        p_.wait(static_cast<int>(s_.framewidth - d));
        runningtime_ = tickNow() - fmriconst_;
    }
    // The timer is on after pacing either way, even if it was off before.
    setTimer(true);
}

void Engine::record(int code, double rt) {
    const kit::CheckedLine &l = line();
    // Twenty comma-separated fields; the position and the line index are logged 1-based, times
    // rounded to whole numbers.
    p_.trialLine(QStringList{QString::number(pi_ + 1),
                             QString::number(ra_[static_cast<size_t>(pi_)] + 1),
                             stamp_.sid,
                             stamp_.sida,
                             stamp_.session,
                             kit::nowText(),
                             stamp_.version,
                             l.text(Sftype),
                             l.text(St),
                             l.text(Sb),
                             l.text(Sfoe),
                             l.text(Sstop),
                             QString::number(code),
                             l.text(Ssoa),
                             QString::number(rt, 'f', 0),
                             s_.name,
                             QString::number(runningtime_, 'f', 0),
                             l.text(Tmslevel),
                             s_.framewidthText,
                             QString::number(runningtime_ - lasttottime_, 'f', 0)}
                     .join(QLatin1Char(',')));
}

void Engine::score(int code, double rt) {
    const kit::CheckedLine &l = line();
    const QString sfoe = l.text(Sfoe);
    // Probe "1" is answered right and "2" left; everything else, timeouts included, is an error.
    const bool correct = (sfoe == QLatin1String("1") && code == kRespRight) ||
                         (sfoe == QLatin1String("2") && code == kRespLeft);
    if (correct) ++accu_;
    // Every trial adds its tick time since probe onset, timeouts included; summary() divides by
    // the trial count.
    meanrt_ += tickNow() - crosstime_;
    // Only correct trials with rt strictly between kGoodMinMs and kGoodMaxMs feed the level and RT
    // statistics.
    if (correct && rt > kGoodMinMs && rt < kGoodMaxMs) goodTrial(rt);
}

void Engine::goodTrial(double rt) {
    Stats &s = stats_;
    // Every alevelchange good trials raise the level by one; with alevelchange 0 the counter,
    // already at least 1, never matches and the level stays.
    if (++s.levelchange == s_.alevelchange) {
        ++s.level;
        s.levelchange = 0;
    }
    // Running mean: with 2 trials at mean 500 and a new 800, (2·500 + 800) / 3 = 600. overallrt2
    // keeps the mean of squares for overallSd.
    s.overallrt = (s.totcorrect * s.overallrt + rt) / (s.totcorrect + 1);
    s.overallrt2 = (s.totcorrect * s.overallrt2 + rt * rt) / (s.totcorrect + 1);
    ++s.totcorrect;
    const Condition c = conditionOf(line().text(Sftype), probeTop(line()));
    if (c == kConditions) return;
    double &mean = s.mean[c];
    int &n = s.count[c];
    mean = (n * mean + rt) / (n + 1);
    ++n;
}

double Engine::overallSd() const {
    // SD as the root of mean square minus squared mean, floored at 0 against rounding; -99 while
    // the level is 1 or lower.
    return stats_.level > 1
               ? std::sqrt(std::max(0.0, stats_.overallrt2 - stats_.overallrt * stats_.overallrt))
               : -99.0;
}

void Engine::moveOn() {
    ++pi_;
    // With breakEvery 20 the break box follows the 20th, 40th ... response, the last one included.
    if (s_.breakEvery > 0 && pi_ % s_.breakEvery == 0) {
        // No poll may answer the next trial while the participant reads the box.
        const bool timer = timerOn_;
        setTimer(false);
        p_.message(QStringLiteral("Please take a break, press okay when ready to continue"));
        // The timer returns to the state it had before the box, not simply on.
        setTimer(timer);
    }
    if (pi_ < trialCount()) {
        p_.showFixation(true);
        p_.hideProbe();
        p_.wait(kNextTrialWaitMs);
        present(false);
        return;
    }
    running_ = false;
    setTimer(false);
    p_.showResponseButton(false);
    p_.hideProbe();
    p_.showFixation(false);
    // runEnded gets the summary before finished() lets the form close the run.
    p_.runEnded(summary());
    p_.finished();
}

Summary Engine::summary() const {
    Summary s;
    s.stats = stats_;
    // The trial count adds this run's trials to those carried in; accuracy and tick RT cover this
    // run only.
    s.trials = stats_.totn + pi_;
    s.stats.totn = s.trials;
    s.accuracy = pi_ > 0 ? static_cast<double>(accu_) / pi_ : 0.0;
    s.stats.accuracy = s.accuracy;
    s.meanTickRt = pi_ > 0 ? meanrt_ / pi_ : 0.0;
    return s;
}

void Engine::stop() {
    running_ = false;
    clock_.stop();
    setTimer(false);
}

void Engine::tick(unsigned buttons) {
    if (!running_ || busy_) return;
    // Called each timer interval with the button flags; each press resets the timeout count, and
    // totalTime_ grows by one interval per tick otherwise.
    if (buttons & kJoyButtonLeft) {
        respond(Source::Joystick, kRespLeft);
        totalTime_ = 0;
    }
    if (buttons & kJoyButtonRight) {
        respond(Source::Joystick, kRespRight);
        totalTime_ = 0;
    }
    totalTime_ += kTimerIntervalMs;
    // Past kTimeoutMs since probe onset, or since the last press, a timeout response is given.
    if (totalTime_ > kTimeoutMs) {
        respond(Source::Timeout, kRespTimeout);
        totalTime_ = 0;
    }
}

QString Engine::debugText() const {
    const Stats &s = stats_;
    const auto n = [](double v) { return QString::number(v, 'f', 0); };
    QStringList t{
        QStringLiteral("Debug Data    : "),
        QStringLiteral("Pi            : ") + QString::number(pi_),
        QStringLiteral("Timer enabled : ") + (timerOn_ ? QStringLiteral("1") : QStringLiteral("0")),
        QStringLiteral("Timer1 int    : ") + QString::number(kTimerIntervalMs),
        QStringLiteral("Framewidth Set: ") + s_.framewidthText,
        QStringLiteral("Framewidth Cur: ") + n(runningtime_ - lasttottime_),
        QStringLiteral("lasttottime   : ") + n(lasttottime_),
        QStringLiteral("Running time  : ") + n(runningtime_),
        QStringLiteral("Left time     : ") + n(s_.framewidth - (runningtime_ - lasttottime_)),
        QStringLiteral("Response time : ") + n(lastRt_),
        QStringLiteral("level         : ") + QString::number(s.level),
        QStringLiteral("Overall rt    : ") + n(s.overallrt),
        QStringLiteral("Overall sd    : ") + n(overallSd()),
        QStringLiteral("Jitter time   : ") + n(jittertime_),
        QStringLiteral("Fix duration  : ") + QString::number(s_.fixD),
        QStringLiteral("Total trials  : ") + QString::number(s.totn + pi_),
        QStringLiteral("Total correct : ") + QString::number(s.totcorrect),
        QStringLiteral("Accuracy      : ") + QString::number(accu_),
        QStringLiteral("dnb           : ") + n(s.mean[Dnb]),
        QStringLiteral("ndt           : ") + n(s.mean[Ndt]),
        QStringLiteral("nnb           : ") + n(s.mean[Nnb]),
        QStringLiteral("nnt           : ") + n(s.mean[Nnt]),
        QStringLiteral("XBias         : ") + n(s.mean[Dnb] + s.mean[Ndt] - s.mean[Nnb] - s.mean[Nnt]),
        QStringLiteral("Resp : ") + QString::number(lastCode_) +
            (timedOut_ ? QStringLiteral(" Time expired") : QStringLiteral(" Response from participant"))};
    return t.join(QLatin1Char('\n'));
}

} // namespace vesk::dprobe
