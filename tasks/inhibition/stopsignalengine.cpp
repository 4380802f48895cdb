/*
 * Runs the selective stop-signal trials: the table of response rules, the cue and hint texts, the
 * stop-signal delay staircase and the Engine that walks the checked trial lines in their order.
 * start loads the lines and presents the first trial; present shows fixation, cue, stimuli and, on
 * stop trials, the X, then starts the response clock. key classifies the held keys against the
 * rules, records the line and either presents the next trial or ends the run. setDac drives the
 * LabJack analogue output and returns a text report of the calls that failed.
 */
#include "tasks/inhibition/stopsignalengine.h"

#include "markers/labjackud.h"

namespace vesk::stopsignal {

namespace {

// A rule with this cue matches any cue number; the cue field itself is limited to 1 to 4.
constexpr int kAnyCue = 0;

// keys must equal the held mask exactly; place is the scored place and stop is 0 or 1.
struct Rule {
    unsigned keys;
    int place; // 1 outer, 0 inner
    int stop;
    int cue; // kAnyCue or the cue number
    int code;
    const char *text;
};

// Checked in this order; the last rule that matches gives the code, so the
// second of two rules with the same condition (22, then 24) wins.
constexpr Rule kRules[] = {
    {kCtrl | kRight, 1, 0, kAnyCue, 1, " : Go outside pressed outside : correct"},
    {kCtrl | kRight, 0, 0, kAnyCue, 2, " : Go inside pressed outside :  incorrect"},
    {kAlt | kLeft, 1, 0, kAnyCue, 3, " : Go outside pressed inside :  incorrect"},
    {kAlt | kLeft, 0, 0, kAnyCue, 4, " : Go inside pressed inside  :  correct"},
    {kCtrl | kRight, 1, 1, kAnyCue, 11, " : Stop outside pressed two keys outside: incorrect"},
    {kCtrl | kRight, 0, 1, kAnyCue, 12, " : Stop inside pressed two keys outside: incorrect"},
    {kAlt | kLeft, 1, 1, kAnyCue, 13, " : Stop outside pressed two keys inside:  incorrect"},
    {kAlt | kLeft, 0, 1, kAnyCue, 14, " : Stop inside pressed two keys indise:  incorrect"},
    {kRight, 1, 1, 1, 21, " : Stop right outside pressed outside right : incorrect"},
    {kRight, 1, 1, 2, 22, " : Stop left inside pressed outside right : incorrect"},
    {kRight, 0, 1, 1, 23, " : Stop right outside pressed outside right : incorrect"},
    {kRight, 1, 1, 2, 24, " : Stop left outside pressed outside right : correct"},
    {kLeft, 1, 1, 1, 25, " : Stop right outside pressed inside right : incorrect"},
    {kLeft, 1, 1, 2, 26, " : Stop left outside pressed inside right : correct"},
    {kLeft, 0, 1, 1, 27, " : Stop right outside pressed outside right : incorrect"},
    {kLeft, 0, 1, 2, 28, " : Stop left outside pressed outside right : correct"},
    {kCtrl, 1, 1, 2, 31, " : Stop right outside pressed outside right : incorrect"},
    {kCtrl, 1, 1, 1, 32, " : Stop left outside pressed outside right : correct"},
    {kAlt, 0, 1, 1, 33, " : Stop right outside pressed outside right : incorrect"},
    {kAlt, 0, 1, 2, 34, " : Stop left outside pressed outside right : correct"},
};

// Maps the place field to 1 for outer and 0 for every other value, so 2 or -1 both score as inner;
// the spec puts no range on that field.
int scoredPlace(int place) {
    return place == 1 ? 1 : 0;
}

} // namespace

// At least 7 fields per line, since the highest index read is kCueField (6), and at most 1000
// lines; FixD is a fixation time from 0 to 60000 ms with "0" as its default.
const kit::TaskSpec &spec() {
    static const kit::TaskSpec s{
        .columns = {{QStringLiteral("FixD"), kit::Integer, 0, 60000, {}, QStringLiteral("0")}},
        .trials = kit::TrialRules{.minFields = 7,
                                  .maxLines = 1000,
                                  .fields = {{kPlaceField, kit::Integer},
                                             {kStopField, kit::Integer, 0, 1, {0, 1}},
                                             {kCueField, kit::Integer, 1, 4, {1, 2, 3, 4}}}}};
    return s;
}

QString cueText(int cue) {
    switch (cue) {
    case 1:
        return QStringLiteral("Maybe Stop Right");
    case 2:
        return QStringLiteral("Maybe Stop Left");
    case 3:
        return QStringLiteral("No Stop");
    default:
        return QStringLiteral("Null");
    }
}

// A go trial's text names only the place; a stop trial's names only the cue, so the place does not
// enter it.
QString hintText(bool stop, int place, int cue) {
    if (!stop)
        return scoredPlace(place) == 1 ? QStringLiteral("Go trial out") : QStringLiteral("Go trial in");
    switch (cue) {
    case 1:
        return QStringLiteral("Stop right trial ");
    case 2:
        return QStringLiteral("Stop left trial ");
    case 3:
        return QStringLiteral("No Stop");
    default:
        return QStringLiteral("NULL ");
    }
}

// Every rule is tried and the last match kept. Example: Ctrl and Right held (mask 9) on a go trial
// at place 1 matches only the first rule, code 1. Any extra bit, such as kOtherModifier, matches
// no rule. On a stop trial with cue 3 or 4 only the two-key rules, which accept any cue, can
// match.
std::optional<Response> classify(unsigned held, int place, bool stop, int cue) {
    const int p = scoredPlace(place), s = stop ? 1 : 0;
    const Rule *match = nullptr;
    for (const Rule &r : kRules)
        if (r.keys == held && r.place == p && r.stop == s && (r.cue == kAnyCue || r.cue == cue)) match = &r;
    if (!match) return std::nullopt;
    return Response{match->code, QString::number(match->code) + QLatin1String(match->text)};
}

// Each side moves by kDelayStepMs on every call: right goes up only after code 1 at an outer
// place, left only after code 2 at an inner place, and otherwise each goes down. Example: {150,
// 150}, place 1, code 1 gives {200, 100}. There is no lower bound, so a side can drop below 0.
Delays updateDelays(Delays d, int place, int code) {
    const int p = scoredPlace(place);
    d.right += p == 1 && code == 1 ? kDelayStepMs : -kDelayStepMs;
    d.left += p == 0 && code == 2 ? kDelayStepMs : -kDelayStepMs;
    return d;
}

void Engine::start(const kit::Checked &definition) {
    // lines_ is filled before present(), so the checkpoint taken there and resumeState see the
    // full list.
    lines_ = definition.lines;
    fixMs_ = definition.integer(QStringLiteral("FixD"));
    pi_ = 0;
    lastCode_ = 0;
    delays_ = {};
    running_ = true;
    present();
}

void Engine::resumeState(kit::StateArchive &a) {
    // The four values pass through the archive in this order; the require call checks that the
    // position falls inside the list loaded by start.
    a(pi_)(lastCode_)(delays_.right)(delays_.left);
    a.require(pi_ >= 0 && pi_ < static_cast<int>(lines_.size()));
}

void Engine::present() {
    p_.checkpoint(*this); // between trials: stored with the last line, or restored
    const kit::CheckedLine &l = line();
    if (fixMs_ > 0) {
        p_.showFixation(true);
        p_.wait(fixMs_);
        p_.showFixation(false);
    }
    // The cue stays for kCueMs, then a blank of kAfterCueMs comes before the stimuli appear.
    p_.showCue(cueText(l.integer(kCueField)));
    p_.wait(kCueMs);
    p_.showCue(QString());
    p_.wait(kAfterCueMs);
    p_.showStimuli(scoredPlace(l.integer(kPlaceField)) == 1, l.text(kLeftField), l.text(kRightField));
    // The stop signal and its delay come after the stimuli and before the hint and the clock, so
    // the reaction time counts from after any delay wait.
    stopSignalAndDelay(l);
    p_.showHint(hintText(l.integer(kStopField) == 1, l.integer(kPlaceField), l.integer(kCueField)));
    clock_.start();
}

void Engine::stopSignalAndDelay(const kit::CheckedLine &l) {
    const bool stop = l.integer(kStopField) == 1;
    const int place = scoredPlace(l.integer(kPlaceField));
    // On trial 0 the delays restart from kStartDelayMs and are not stepped; the X appears only
    // after the right delay has been waited.
    if (pi_ == 0) {
        // The first trial: delays from their start, the signal after the delay.
        delays_ = {};
        if (stop) {
            p_.wait(delays_.right);
            p_.showStopSignal();
        }
        return;
    }
    // On later trials the X appears together with the stimuli, and the delay of the trial's side
    // is waited after it.
    if (stop) {
        p_.showStopSignal();
        const int delay = place == 1 ? delays_.right : delays_.left;
        if (delay > 0) p_.wait(delay); // a delay of 0 or below follows the stimuli at once
    }
    // The step pairs this trial's place with the previous response's code and takes effect from
    // the next stop trial on.
    delays_ = updateDelays(delays_, place, lastCode_);
}

bool Engine::key(unsigned held) {
    // A press sooner than kResponseFloorMs after the clock started is ignored and leaves the clock
    // running.
    if (!running_ || !clock_.running() || clock_.elapsedMs() < kit::kResponseFloorMs) return false;
    const kit::CheckedLine &l = line();
    const auto response =
        classify(held, l.integer(kPlaceField), l.integer(kStopField) == 1, l.integer(kCueField));
    if (!response) return false;
    // Recorded before pi_ advances, so the log line numbers and joins the trial just answered.
    record(*response, *clock_.take());
    ++pi_;
    // After the last line the run ends without presenting again; otherwise the next trial is shown
    // at once, within this call.
    if (pi_ >= static_cast<int>(lines_.size())) {
        running_ = false;
        p_.finished();
        return true;
    }
    present();
    return true;
}

void Engine::record(const Response &r, double rtMs) {
    // lastCode_ feeds the delay step of the next trial.
    lastCode_ = r.code;
    p_.showFeedback(r.feedback);
    p_.hideStimuli();
    // The log line holds the trial number from 1, the stamp fields, the time, the version, the
    // trial line, the code and the reaction time rounded to whole ms (412.6 gives 413).
    p_.trialLine(QStringList{QString::number(pi_ + 1), stamp_.sid, stamp_.sida, stamp_.session,
                             kit::nowText(), stamp_.version, line().joined(), QString::number(r.code),
                             QString::number(rtMs, 'f', 0)}
                     .join(QLatin1Char(',')));
}

QStringList setDac(double volts) {
    using namespace labjack;
    QStringList report;
    int iteration = 0;
    // Each driver call passes through check, which counts it, so Iteration 1 to 4 names open,
    // reset, the DAC request and its run; the calls go on after a failure and every error ends up
    // in one report.
    const auto check = [&](LJ_ERROR code) {
        ++iteration;
        if (code == LJE_NOERROR) return;
        char text[256] = {};
        ErrorToString(code, text);
        report << QStringLiteral("Error number = %1").arg(code)
               << QStringLiteral("Error string = ") + QString::fromLatin1(text)
               << QStringLiteral("Iteration = %1").arg(iteration) << QString(30, QLatin1Char('+'));
        // Codes above LJE_MIN_GROUP_ERROR get an extra line pointing to the DAC connection.
        if (code > LJE_MIN_GROUP_ERROR)
            report << QStringLiteral("Above error will occured, please make sure DAC is connected");
    };
    LJ_HANDLE handle = 0;
    check(OpenLabJack(LJ_dtU3, LJ_ctUSB, "1", 1, &handle));
    check(ePut(handle, LJ_ioPIN_CONFIGURATION_RESET, 0, 0, 0));
    check(AddRequest(handle, LJ_ioPUT_DAC, 0, volts, 0, 0));
    check(GoOne(handle));
    return report;
}

} // namespace vesk::stopsignal
