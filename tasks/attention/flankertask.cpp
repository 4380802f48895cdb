/*
 * Runs a flanker task from a definition's trial list. start checks every line, copies the fields,
 * resets the counters, draws a trial order, opens the marker port and presents the first trial.
 * present shows the fixation, the optional cue stars and the target, then starts the RT clock in
 * start_. Mouse presses, numpad keys and timer ticks all end in respond, which scores the trial,
 * sends a response marker and appends the trial line. respond then either presents the next trial
 * or ends the run. pi_ indexes order_, which indexes trials_ and texts_; resumeState stores these
 * with the counters so a restored run continues at the same trial.
 */
#include "tasks/attention/flankertask.h"

#include "app/clock.h"
#include "app/rng.h"
#include "tasks/trialorder.h"

#include <cmath>

namespace vesk::attention {

// Matches the first character of each field against the part codes and appends that part's left,
// centre or right piece. An empty or unmatched field contributes nothing, so code 'c' in the
// centre adds no text.
QString flankerTargetText(const QString &left, const QString &centre, const QString &right) {
    struct Part {
        char code;
        const char16_t *left, *centre, *right;
    };
    static const Part parts[] = {
        {'a', u"\u2192 \u2192 ", u"\u2192 \u2192", u" \u2192 \u2192"},
        {'b', u"\u2190 \u2190 ", u"\u2190 \u2190", u" \u2190 \u2190"},
        {'c', u"\u2014 \u2014 ", u"", u" \u2014 \u2014"},
        {'d', u"\u2190 ", u"\u2190", u" \u2190"},
        {'e', u"\u2192 ", u"\u2192", u" \u2192"},
        {'f', u">>", u">>", u">>"},
        {'g', u"<<", u"<<", u"<<"},
        {'h', u"--", u"", u"--"},
        {'i', u"<", u"<", u"<"},
        {'j', u">", u">", u">"},
    };
    const auto find = [](const QString &field) -> const Part * {
        if (field.isEmpty()) return nullptr;
        for (const Part &p : parts)
            if (field.at(0) == QLatin1Char(p.code)) return &p;
        return nullptr;
    };
    QString out;
    if (const Part *p = find(left)) out += QString::fromUtf16(p->left);
    if (const Part *p = find(centre)) out += QString::fromUtf16(p->centre);
    if (const Part *p = find(right)) out += QString::fromUtf16(p->right);
    return out;
}

FlankerTask::FlankerTask(AttentionPresenter &presenter, ParticipantContext context,
                         AttentionDefinition definition)
    : p_(presenter), ctx_(std::move(context)), def_(std::move(definition)) {}

// Every line is checked before any state changes, so a bad definition returns its message and
// leaves the previous run untouched. Lines need 9 fields when whatexp is 2 and 5 otherwise, and
// field 4 must be a marker group from 1 to 6.
QString FlankerTask::start() {
    const std::vector<TrialLine> lines = splitTrialList(def_.trials);
    try {
        for (const TrialLine &l : lines) {
            requireFields(def_.name, l, def_.whatexp == 2 ? 9 : 5);
            const int group = trialInteger(def_.name, l, 4);
            if (group < 1 || group > 6)
                throw DefinitionError(def_.name, QStringLiteral("trials"), l.field(4),
                                      QStringLiteral("a marker group 1 to 6"), l.lineNumber, 5);
            if (def_.whatexp == 2) {
                trialInteger(def_.name, l, 6);
                if (trialInteger(def_.name, l, 8) < 0)
                    throw DefinitionError(def_.name, QStringLiteral("trials"), l.field(8),
                                          QStringLiteral("a duration in ms"), l.lineNumber, 9);
            }
        }
    } catch (const DefinitionError &e) {
        return e.message();
    }
    // An empty list passes the checks above, so it is refused here instead.
    if (lines.empty()) return QStringLiteral("The trial list of \"%1\" is empty.").arg(def_.name);
    trials_.clear();
    texts_.clear();
    for (const TrialLine &l : lines) {
        trials_.push_back(l.fields);
        texts_.push_back(l.fields.join(QLatin1Char(',')));
    }
    p_.hide(Stimulus::Instructions);
    p_.hide(Stimulus::Pictures);
    p_.show(Stimulus::ResponseButton);
    p_.show(Stimulus::Panel);
    pi_ = totcorrect_ = tottrials_ = entered_ = 0;
    overall_ = RunningStat{};
    // Accuracy starts at 1 because no trial has been answered yet.
    accuracy_ = 1;
    Randomize();
    // rnum2_ is handed over by pointer and later written into every trial line.
    order_ = trialOrder(def_.randomize, static_cast<int>(trials_.size()), 1200, &rnum2_);
    p_.openMarkerPort(def_.EEG);
    // fmriconst_ is the run's time origin; runningtime_ in the trial lines is measured from it.
    fmriconst_ = clock().tickCount();
    lasttottime_ = 0;
    running_ = true;
    present();
    return {};
}

// One sequence serves both saving and loading, so the order of fields must stay the same in both
// directions. The requirements reject a restored state whose lists disagree in size, whose order
// is not valid for the list, whose pi_ lies outside it or whose lines are short of fields.
void FlankerTask::resumeState(kit::StateArchive &a) {
    a(trials_)(texts_)(order_)(pi_)(rnum2_)(ntot_)(totcorrect_)(tottrials_)(entered_)(lastLabJack_);
    a(accuracy_)(overall_.rt)(overall_.rt2)(overall_.sd)(runningtime_)(lasttottime_);
    // The run's clock goes on from where it stood: kept as time since the run began.
    double elapsed = clock().tickCount() - fmriconst_;
    a(elapsed);
    if (a.loading()) fmriconst_ = clock().tickCount() - elapsed;
    const int n = static_cast<int>(trials_.size());
    a.require(static_cast<int>(texts_.size()) == n && isTrialOrder(order_, n) && pi_ >= 0 && pi_ < n);
    for (const QStringList &t : trials_)
        a.require(t.size() >= (def_.whatexp == 2 ? 9 : 5));
}

QString FlankerTask::cannotResume() const {
    return def_.framewidth > 0 ? QStringLiteral("a scanner-paced run cannot go on in a new scan") : QString();
}

// The checkpoint comes before reading the trial, so a restored pi_ and order_ decide which line is
// shown.
void FlankerTask::present() {
    p_.checkpoint(*this); // between trials: stored with the last line, or restored
    const QStringList &f = trials_[static_cast<size_t>(order_[static_cast<size_t>(pi_)])];
    const bool fullScreen = def_.whatexp == 4;
    const auto marker = [&](const QString &text, int labJack) {
        // Markers go out only for EEG 1 to 3; with 3 the LabJack value is also kept for the trial
        // line.
        if (def_.EEG < 1 || def_.EEG > 3) return;
        if (def_.EEG == 3) lastLabJack_ = labJack;
        p_.sendMarker(MarkerCode{text, labJack});
    };
    target_ = flankerTargetText(f.value(1), f.value(2), f.value(3));
    // reference_ marks the fixation onset; respond flags a response within 1000 ms of it as fast.
    reference_ = clock().tickCount();
    p_.show(Stimulus::Fixation);
    // The wait is PtTISI, plus Random(fixt) when fixt is at least 2.
    p_.wait(def_.PtTISI + (def_.fixt >= 2 ? Random(def_.fixt) : 0));
    if (!fullScreen) p_.hide(Stimulus::Fixation);

    int offset = 0;
    if (!fullScreen) {
        // Field 6 chooses the cue. With 1 the stars and the target sit at -50; with 2 both sit at
        // +50. With 3 and 4 the side is random, and the stars sit at the centre or at both places.
        // Any other value picks a random side and shows no stars. rnum1_ records 1 for the +50
        // side.
        const int cue = f.value(6).toInt();
        rnum1_ = 0;
        switch (cue) {
        case 1:
            offset = -50;
            p_.setCueStars(-50, 0, false);
            break;
        case 2:
            offset = 50;
            p_.setCueStars(50, 0, false);
            rnum1_ = 1;
            break;
        case 3:
            rnum1_ = Random(2);
            offset = rnum1_ ? 50 : -50;
            p_.setCueStars(0, 0, false);
            break;
        case 4:
            rnum1_ = Random(2);
            offset = rnum1_ ? 50 : -50;
            p_.setCueStars(-50, 50, true);
            break;
        default:
            rnum1_ = Random(2);
            offset = rnum1_ ? 50 : -50;
            break;
        }
        // The cue marker is the cue number with LabJack value cue + 1; for example, cue 3 sends
        // "3" and 4. Stars are shown only for cues 1 to 4, for field 8 in milliseconds.
        if (cue >= 1 && cue <= 5) marker(QString::number(cue), cue + 1);
        if (cue >= 1 && cue <= 4) {
            p_.show(Stimulus::CueStars);
            p_.wait(f.value(8).toInt());
            p_.hide(Stimulus::CueStars);
        }
    }
    p_.setTarget(target_, offset);
    p_.wait(400);
    const int group = f.value(4).toInt();
    // Group g sends the letter 'a' + g - 1 with LabJack value 6 + g; group 3 sends "c" and 9.
    marker(QString(QLatin1Char(static_cast<char>('a' + group - 1))), 6 + group);
    // In full-screen mode the fixation stays on until the target appears, and is shown again over
    // it.
    if (fullScreen) p_.hide(Stimulus::Fixation);
    p_.show(Stimulus::Target);
    if (fullScreen) p_.show(Stimulus::Fixation);
    // With no PrimeD, the target stays on until the response.
    if (def_.PrimeD > 0) {
        p_.wait(def_.PrimeD);
        p_.hide(Stimulus::Target);
    }
    // Scanner pacing: the trial timer ticks every framewidth milliseconds.
    if (def_.framewidth > 0) p_.setTrialTimer(true, def_.framewidth);
    eofglobal_ = 0;
    // eofglobal_ is cleared so that a numpad answer from the previous trial cannot count for this
    // one.
    start_ = clock().counter();
}

void FlankerTask::mouseDown(int button) {
    respond(false, button);
}

// Only digits 1 and 7, and only when InputDev is at least 1; they become responses 1 and 2.
bool FlankerTask::numpadKey(int digit) {
    if (def_.InputDev < 1 || (digit != 1 && digit != 7)) return false;
    eofglobal_ = digit == 1 ? 1 : 2;
    respond(false, eofglobal_);
    return true;
}

void FlankerTask::timerFired() {
    // Only the FLANKFMRI definition treats a tick as a timeout.
    if (def_.name == QLatin1String("FLANKFMRI")) respond(true, 0);
}

void FlankerTask::respond(bool fromTimer, int button) {
    if (!running_) return;
    const double rt = counterToMs(start_, clock().counter());
    // A press under 50 ms after target onset is ignored, and the trial keeps waiting.
    if (rt < 50) return;
    int response = button == 1 || button == 2 ? button : 0;
    if (def_.InputDev >= 1 && (eofglobal_ == 1 || eofglobal_ == 2)) response = eofglobal_;
    const int fast = clock().tickCount() - reference_ < 1000 ? 1 : 0;

    lasttottime_ = runningtime_;
    runningtime_ = clock().tickCount() - fmriconst_;
    // Each trial lasts at least one frame. If framewidth is 2000 and 1500 ms have passed since the
    // last response, the timer stops and the task waits 500 ms before restarting it.
    if (def_.framewidth >= 1) {
        const double passed = runningtime_ - lasttottime_;
        if (passed < def_.framewidth) {
            p_.setTrialTimer(false, def_.framewidth);
            p_.wait(static_cast<int>(std::trunc(def_.framewidth - passed)));
            runningtime_ = clock().tickCount() - fmriconst_;
        }
        p_.setTrialTimer(true, def_.framewidth);
    }
    if (fromTimer) {
        response = 9;
        p_.setBackgroundRed(true);
        p_.showFeedback(QStringLiteral("No response"), QPoint());
        p_.wait(500);
        p_.hide(Stimulus::Word);
        p_.setBackgroundRed(false);
    }
    const QStringList &f = trials_[static_cast<size_t>(order_[static_cast<size_t>(pi_)])];
    // An odd group expects response 1 and an even group expects response 2.
    const bool odd = f.value(4).toInt() % 2 == 1;
    if (def_.EEG >= 1 && def_.EEG <= 3 && (response == 1 || response == 2)) {
        static const char *texts[] = {"r", "s", "t", "u"};
        static const int values[] = {16, 32, 64, 128};
        // k picks the marker from parity and response: an even group answered with 2 gives k 3,
        // "u" and 128. A fast answer makes that 129.
        const int k = (odd ? 0 : 2) + (response == 2 ? 1 : 0);
        if (def_.EEG == 3) lastLabJack_ = values[k] + fast;
        p_.sendMarker(MarkerCode{QString::fromLatin1(texts[k]), values[k] + fast});
    }
    const bool correct = (odd && response == 1) || (!odd && response == 2);
    // Accuracy of the trials before this one.
    const int done = ntot_ + pi_;
    accuracy_ = done == 0 ? 1.0 : static_cast<double>(totcorrect_) / done;
    totcorrect_ += correct ? 1 : 0;

    // During the first 50 trials any valid RT enters. After that, only RTs within 2 SDs of the
    // running mean enter.
    const bool enters = pi_ < 50 ? isValidRt(rt, def_.MinRT, def_.MaxRT)
                                 : overall_.rt - 2 * overall_.sd < rt && rt < overall_.rt + 2 * overall_.sd;
    if (enters) {
        const double n = entered_;
        // This is an incremental mean: four RTs averaging 500 plus a new 600 give (2000 + 600) / 5
        // = 520.
        overall_.rt = (n * overall_.rt + rt) / (n + 1);
        overall_.rt2 = (n * overall_.rt2 + rt * rt) / (n + 1);
        entered_ += 1;
    }
    // The SD is updated from the 21st trial on and stays 0 before that.
    if (pi_ >= 20) overall_.sd = standardDeviation(overall_.rt, overall_.rt2);
    tottrials_ += 1;
    // With Leaveon 1, a feedback box appears after more than rlevelchange trials, and the count
    // restarts. The timer is stopped first because the message blocks until read.
    if (def_.Leaveon == 1 && tottrials_ > def_.rlevelchange) {
        PlayerMessage m;
        m.kind = PlayerMessage::Feedback;
        if (accuracy_ > def_.winaccu)
            m.box = QStringLiteral("Your overall speed is : ") + QString::number(overall_.rt) +
                    QStringLiteral(".  Please try to repsond faster");
        else if (accuracy_ < 0.75)
            m.box = QStringLiteral("Your overall accuracy is : ") + QString::number(accuracy_) +
                    QStringLiteral(".  Please try to be more accurate.");
        else
            m.box = QStringLiteral("You are doing a great job");
        m.colour = QColor(255, 255, 255);
        p_.setTrialTimer(false, def_.framewidth);
        p_.message(m);
        tottrials_ = 0;
    }

    const std::array<bool, 6> panels = p_.panelFlags();
    QStringList line = {QString::number(pi_ + 1),
                        ctx_.sid,
                        ctx_.sida,
                        ctx_.session,
                        ctx_.now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                        ctx_.version,
                        texts_[static_cast<size_t>(order_[static_cast<size_t>(pi_)])],
                        QString::number(rnum2_),
                        QString::number(response),
                        QString::number(std::llround(rt)),
                        QString::number(lastLabJack_),
                        QString::number(def_.EEG)};
    // Each panel flag is written as -1 when visible and 0 when hidden.
    for (bool b : panels)
        line << (b ? QStringLiteral("-1") : QStringLiteral("0"));
    line << QString::number(def_.rlevelchange) << def_.winaccuText << def_.name << QStringLiteral("0")
         << QString::number(rnum1_) << QStringLiteral("0") << QString::number(std::llround(runningtime_))
         << QString::number(def_.framewidth) << QString::number(std::llround(runningtime_ - lasttottime_));
    p_.appendTrialLine(line.join(QLatin1Char(',')));

    pi_ += 1;
    // After the last trial the run stops its timer, brings back the instructions and hands over
    // through finished.
    if (pi_ >= static_cast<int>(trials_.size())) {
        running_ = false;
        p_.setTrialTimer(false, def_.framewidth);
        p_.hide(Stimulus::Panel);
        p_.show(Stimulus::Instructions);
        p_.finished();
        return;
    }
    present();
}

} // namespace vesk::attention
