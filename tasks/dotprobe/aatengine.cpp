/*
 * Runs an approach-avoidance trial list in which a forward bar and a sideways bar, moved by a
 * joystick or by arrow keys, give the response, and the picture grows or shrinks with the forward
 * bar. In keyboard mode (InputDev below 2) each trial is shown automatically after a fixation; in
 * joystick mode a pause and fixation lead to queueNextTrial(), and a trial only begins on button 1
 * or the next-trial click while the stick is centred. A response is a bar reaching either end
 * while a trial runs: record() writes markers, the data line and the running scores. Between
 * trials the state is checkpointed so a run can continue.
 */
#include "tasks/dotprobe/aatengine.h"

#include "app/clock.h"
#include "app/rng.h"
#include "tasks/trialorder.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vesk::aat {

namespace {
kit::ColumnRule integer(const char *column, double min = -kit::kNoLimit, double max = kit::kNoLimit) {
    return {QString::fromLatin1(column), kit::Integer, min, max, {}, QStringLiteral("0")};
}
QString fixed(double v, int decimals) {
    return QString::number(v, 'f', decimals);
}
} // namespace

const kit::TaskSpec &spec() {
    // Built once; columns InputDev, Leaveon, FixD and break must not be negative, and each trial
    // line needs an integer category from 1 to kCategories, an integer colour and a picture.
    static const kit::TaskSpec s{
        .columns = {integer("randomize"), integer("InputDev", 0), integer("Leaveon", 0), integer("FixD", 0),
                    integer("MinRT"), integer("MaxRT"), integer("break", 0), integer("EEG")},
        .trials = kit::TrialRules{.minFields = 4,
                                  .maxLines = 1000,
                                  .fields = {{kFieldCategory, kit::Integer, 1, kCategories},
                                             {kFieldColour, kit::Integer},
                                             {kFieldPicture, kit::Text}}}};
    return s;
}

int onsetMarker(int category, int colour) {
    if (category < 1 || category > kCategories || colour < 1 || colour > 3) return 0;
    if (category == 1) return colour == 1 ? 1 : 2; // colour 3 shares code 2 with colour 2
    // Categories above 1 get three codes each: category 2 with colour 1 gives 4, category 3 with
    // colour 3 gives 9.
    return (category - 1) * 3 + colour;
}

int stepOf(int raw) {
    // A raw value of kAxisMax maps to step 10 and half of it to 5, before the clamp.
    const int step = static_cast<int>(std::lround(raw * 10.0 / kAxisMax));
    return std::clamp(step, kMinStep, kMaxStep);
}

void Engine::start(const kit::Checked &definition) {
    name_ = definition.name();
    trials_.clear();
    for (const kit::CheckedLine &l : definition.lines)
        trials_.push_back(
            {l.joined(), l.integer(kFieldCategory), l.integer(kFieldColour), l.text(kFieldPicture)});
    const int inputDev = definition.integer(QStringLiteral("InputDev"));
    // InputDev 0 or 1 means keyboard with no pause; any larger value selects the joystick and
    // doubles as the pause in ms before each fixation.
    keyboard_ = inputDev < 2;
    pauseMs_ = keyboard_ ? 0 : inputDev;
    leaveon_ = definition.integer(QStringLiteral("Leaveon"));
    fixd_ = definition.integer(QStringLiteral("FixD"));
    minRT_ = definition.integer(QStringLiteral("MinRT"));
    maxRT_ = definition.integer(QStringLiteral("MaxRT"));
    break_ = definition.integer(QStringLiteral("break"));
    Randomize();
    ra_ = trialOrder(definition.integer(QStringLiteral("randomize")) == 1 ? 1 : 0,
                     static_cast<int>(trials_.size()), kSwaps);
    pi_ = 0;
    starttime_ = 0;
    elapsed_ = 0;
    scores_ = {};
    running_ = true;
    setBars(kCentre, kCentre);
    p_.showPicture(false);
    runStart_ = clock().counter();
    // trials_ must be filled before this call, since resumeState is checked against its size and
    // does not store the list.
    if (p_.checkpoint(*this)) {
        // A continued run goes on as after its last stored trial.
        showScores();
        if (keyboard_)
            keyboardPresent();
        else
            joystickPause();
        return;
    }
    // The first keyboard response is timed from Start: no picture precedes it.
    if (keyboard_) clock_.start();
}

void Engine::resumeState(kit::StateArchive &a) {
    Scores &s = scores_;
    a(ra_)(pi_)(elapsed_)(s.accu)(s.totaccu)(s.meanrt)(s.rtpull)(s.rtpush)(s.npull)(s.npush);
    // The run clock goes on from where it stood: kept as time since the run began.
    int64_t since = clock().counter() - runStart_;
    a(since);
    if (a.loading()) runStart_ = clock().counter() - since;
    const int n = static_cast<int>(trials_.size());
    a.require(isTrialOrder(ra_, n) && pi_ >= 0 && pi_ < n && since >= 0);
}

const Engine::Trial &Engine::current() const {
    return trials_[static_cast<size_t>(ra_[static_cast<size_t>(pi_)])];
}

bool Engine::centred() const {
    // Both bars must be within leaveon_ steps of the centre; Leaveon 0 demands exactly the centre.
    return std::abs(forward_ - kCentre) <= leaveon_ && std::abs(sideways_ - kCentre) <= leaveon_;
}

bool Engine::atEnd() const {
    return forward_ == kPushEnd || forward_ == kPullEnd || sideways_ == kPushEnd || sideways_ == kPullEnd;
}

void Engine::setBars(int forward, int sideways) {
    forward = std::clamp(forward, kMinStep, kMaxStep);
    sideways = std::clamp(sideways, kMinStep, kMaxStep);
    // Only a change of the forward bar resizes the picture, so sideways moves leave its size
    // alone.
    const bool resized = forward != forward_;
    forward_ = forward;
    sideways_ = sideways;
    p_.showBars(forward_, sideways_);
    // At the centre the picture has kStartSize; each step forward or back changes it by kScale.
    if (resized) p_.setPictureSize((forward_ - kCentre) * kScale + kStartSize);
}

void Engine::move(int rawX, int rawY) {
    if (!running_) return;
    setBars(stepOf(rawY), stepOf(rawX));
    // Outside a running trial (starttime_ 1) the stick only moves the bars.
    if (starttime_ != 1 || !atEnd()) return;
    if (!clock_.take()) return; // under the floor: the bars moved, no response
    record();
    starttime_ = 0;
    ++pi_;
    // With break 20 the message comes after trials 20, 40 and so on.
    if (break_ > 0 && pi_ % break_ == 0)
        p_.message(QStringLiteral("Please take a break, press okay when ready to continue"));
    // Between trials: stored with the line (the last one is stored by the run's end).
    if (pi_ < static_cast<int>(trials_.size())) p_.checkpoint(*this);
    // Runs after the last trial as well: the queued next trial reaches beginTrial(), which ends
    // the run once the list is used up.
    joystickPause();
}

void Engine::joystickPause() {
    p_.wait(pauseMs_);
    p_.showFixation(true);
    p_.wait(fixd_);
    p_.showFixation(false);
    p_.queueNextTrial();
}

void Engine::buttonDown(int buttons) {
    if (!running_) return;
    p_.showButtons(buttons);
    // The picture size is reset on every press, whether or not a trial begins.
    p_.setPictureSize(kStartSize);
    if (buttons & 1) beginTrial();
}

void Engine::buttonUp(int buttons) {
    if (running_) p_.showButtons(buttons);
}

void Engine::nextTrialClick() {
    if (!running_ || keyboard_) return;
    p_.setPictureSize(kStartSize);
    beginTrial();
}

// Both ways of starting a trial (button 1, the next-trial click) mark its onset.
bool Engine::beginTrial() {
    // A press while a trial is running or with the stick away from the centre starts nothing.
    if (starttime_ != 0 || !centred()) return false;
    if (pi_ >= static_cast<int>(trials_.size())) {
        end();
        return true;
    }
    const Trial &t = current();
    p_.loadTrial(t.colour, t.picture);
    starttime_ = 1;
    // Only the forward bar is recentred; the sideways bar keeps its place.
    setBars(kCentre, sideways_);
    p_.setPictureSize(kStartSize);
    p_.showPicture(true);
    p_.marker(onsetMarker(t.category, t.colour));
    clock_.start();
    return true;
}

// The response: picture off, marker, trial line, scores.
void Engine::record() {
    // The elapsed time is taken before the clock stops.
    elapsed_ = clock_.elapsedMs();
    clock_.stop();
    p_.showPicture(false);
    int code = 0;
    if (forward_ == kPushEnd) code = kMarkerPushed;
    if (forward_ == kPullEnd) code = kMarkerPulled;
    // The sideways checks come last, so when both bars are at an end the sideways code is the one
    // sent.
    if (sideways_ == kPushEnd) code = kMarkerLeft;
    if (sideways_ == kPullEnd) code = kMarkerRight;
    p_.marker(code);
    p_.trialLine(QStringList{QString::number(pi_ + 1), stamp_.sid, stamp_.sida, stamp_.session,
                             kit::nowText(), stamp_.version, current().line, QString::number(forward_),
                             QString::number(sideways_), fixed(elapsed_, 0), name_,
                             fixed(counterToMs(runStart_, clock().counter()), 0)}
                     .join(QLatin1Char(',')));
    docalcs();
}

void Engine::docalcs() {
    Scores &s = scores_;
    s.accu = 0;
    const Trial &t = current();
    // pi_ is still the index of the answered trial, so the first two trials are never scored; a
    // trial is correct when its push colour meets the push end or its pull colour the pull end.
    if (pi_ > 1 && ((t.colour == kColourPush && forward_ == kPushEnd) ||
                    (t.colour == kColourPull && forward_ == kPullEnd))) {
        s.accu = 1;
        ++s.totaccu;
        // Both limits are exclusive: an RT equal to MinRT or MaxRT updates no mean.
        if (minRT_ < elapsed_ && elapsed_ < maxRT_) {
            // The old mean is weighted by pi_: with pi_ 2, mean 0 and 600 ms, the new mean is 200.
            s.meanrt = (pi_ * s.meanrt + elapsed_) / (pi_ + 1);
            const size_t c = static_cast<size_t>(t.category - 1);
            auto &mean = t.colour == kColourPull ? s.rtpull[c] : s.rtpush[c];
            auto &count = t.colour == kColourPull ? s.npull[c] : s.npush[c];
            // A running mean per category and direction: count 1, mean 500 and 700 ms give 600.
            mean = (count * mean + elapsed_) / (count + 1);
            count += 1;
        }
    }
    dodebug();
    p_.showCurrent(currentText());
    if (pi_ > 1) p_.showSummary(summaryText());
}

// The experimenter displays of a continued run, as its last stored trial left them.
void Engine::showScores() {
    dodebug();
    p_.showCurrent(currentText());
    // pi_ here is already one past the trial docalcs last scored, so >2 matches docalcs's >1.
    if (pi_ > 2) p_.showSummary(summaryText());
}

void Engine::dodebug() {
    p_.showDebug(debugText());
}

QString Engine::currentText() const {
    return QStringLiteral("Reponse latency: ") + fixed(elapsed_, 0) + QStringLiteral("\nAccuracy:        ") +
           fixed(scores_.accu, 2);
}

QString Engine::summaryText() const {
    const Scores &s = scores_;
    // Each bias is pull minus push RT for a category, indices 0, 1 and 2 being the disgust,
    // neutral and positive rows below.
    const double dbias = s.rtpull[0] - s.rtpush[0];
    const double nubias = s.rtpull[1] - s.rtpush[1];
    const double posbias = s.rtpull[2] - s.rtpush[2];
    const QStringList lines{QStringLiteral("Total trials: ") + QString::number(pi_),
                            QStringLiteral("Mean rt:         ") + fixed(s.meanrt, 0),
                            QStringLiteral("Overll accuracy: ") +
                                fixed(pi_ > 0 ? double(s.totaccu) / pi_ : 0.0, 2),
                            QStringLiteral("Pull Disgust  rt: ") + fixed(s.rtpull[0], 0),
                            QStringLiteral("Push Disgust rt: ") + fixed(s.rtpush[0], 0),
                            QStringLiteral("Pull Neutral  rt: ") + fixed(s.rtpull[1], 0),
                            QStringLiteral("Push Neutral rt: ") + fixed(s.rtpush[1], 0),
                            QStringLiteral("Pull Positive rt: ") + fixed(s.rtpull[2], 0),
                            QStringLiteral("Push Positve rt: ") + fixed(s.rtpush[2], 0),
                            QString(),
                            QStringLiteral("DBias:            ") + fixed(dbias, 0),
                            QStringLiteral("NuBias:          ") + fixed(nubias, 0),
                            QStringLiteral("PosBias:          ") + fixed(posbias, 0),
                            QString(),
                            QStringLiteral("UDPull:           ") + fixed(s.rtpull[1] - s.rtpull[0], 0),
                            QStringLiteral("UDPush:          ") + fixed(s.rtpush[1] - s.rtpush[0], 0),
                            QStringLiteral("UPPull:           ") + fixed(s.rtpull[1] - s.rtpull[2], 0),
                            QStringLiteral("UPPush:          ") + fixed(s.rtpush[1] - s.rtpush[2], 0),
                            QStringLiteral("DUPP:             ") + fixed(s.rtpush[1] - s.rtpull[0], 0)};
    return lines.join(QLatin1Char('\n'));
}

QString Engine::debugText() const {
    // current() would read past the order after the last trial, so the line is left empty then.
    const QString line = running_ && pi_ < static_cast<int>(trials_.size()) ? current().line : QString();
    return QStringList{QStringLiteral("Response time : ") + fixed(elapsed_, 0),
                       QStringLiteral("Accuracy : ") + QString::number(scores_.accu),
                       QStringLiteral("Mean RT :       ") + fixed(scores_.meanrt, 0),
                       QStringLiteral("Pi :            ") + QString::number(pi_),
                       QStringLiteral("memo2.Lines[2]) :") + line,
                       QStringLiteral("trk1.pos:        ") + QString::number(forward_),
                       QStringLiteral("trk2.pos:        ") + QString::number(sideways_),
                       QStringLiteral("Exp name :       ") + name_}
        .join(QLatin1Char('\n'));
}

bool Engine::key(const kit::KeyPress &key) {
    if (!running_) return false;
    switch (key.key) {
    // The panel keys work in both input modes.
    case Qt::Key_F1:
        p_.togglePanel(0);
        return true;
    case Qt::Key_F2:
        p_.togglePanel(1);
        return true;
    case Qt::Key_F10:
        p_.togglePanel(2);
        return true;
    default:
        break;
    }
    // The stick owns the bars in joystick mode: keys neither move nor answer.
    if (!keyboard_) return false;
    // With a bar at an end any key is the response; under the RT floor the key is consumed and the
    // bar stays at the end, so the next key tries again.
    if (atEnd()) {
        if (!clock_.take()) return true;
        record();
        ++pi_;
        keyboardNext();
        return true;
    }
    switch (key.key) {
    case Qt::Key_Left:
        setBars(forward_, sideways_ - 1);
        break;
    case Qt::Key_Right:
        setBars(forward_, sideways_ + 1);
        break;
    // Up lowers the forward bar and Down raises it; each key moves one step, and the clamp in
    // setBars stops it at the ends.
    case Qt::Key_Up:
        setBars(forward_ - 1, sideways_);
        break;
    case Qt::Key_Down:
        setBars(forward_ + 1, sideways_);
        break;
    default:
        return false;
    }
    dodebug();
    return true;
}

void Engine::keyboardNext() {
    if (pi_ >= static_cast<int>(trials_.size())) {
        end();
        return;
    }
    // Only reached while trials remain, so the last line is stored by the run's end, not here.
    p_.checkpoint(*this); // between trials: stored with the line
    keyboardPresent();
}

void Engine::keyboardPresent() {
    const Trial &t = current();
    p_.loadTrial(t.colour, t.picture);
    setBars(kCentre, kCentre);
    p_.setPictureSize(kStartSize);
    p_.showFixation(true);
    p_.wait(kKeyboardFixationMs);
    p_.showFixation(false);
    // The onset marker goes out just before the picture appears and the clock starts.
    p_.marker(onsetMarker(t.category, t.colour));
    p_.showPicture(true);
    clock_.start();
}

void Engine::end() {
    running_ = false;
    // Clearing starttime_ makes later stick moves and clicks start or answer nothing.
    starttime_ = 0;
    p_.finished();
}

} // namespace vesk::aat
