/*
 * Runs the word-cue probe task from a trial list: each line gives the word (field 1), its place
 * (3), a code (4), the probe direction (5) and the word's duration in ms (6). start() checks every
 * line, keeps the fields and the joined text, draws the order and shows the first trial. present()
 * places the word and probe and runs cross, word and probe in turn, then starts the timer.
 * mouseDown() writes one data line per answer and moves to the next trial or finishes.
 * resumeState() keeps just what present() needs to go on.
 */
#include "tasks/attention/wordcuetask.h"

#include "app/clock.h"
#include "app/rng.h"
#include "tasks/trialorder.h"

#include <cmath>

namespace vesk::attention {

WordCueTask::WordCueTask(AttentionPresenter &presenter, ParticipantContext context,
                         AttentionDefinition definition)
    : p_(presenter), ctx_(std::move(context)), def_(std::move(definition)) {}

QString WordCueTask::start() {
    // All lines are checked before anything changes, so a bad list leaves the instructions up and
    // the previous trials untouched.
    const bool fromList = useTheseWords;
    const std::vector<TrialLine> lines =
        splitTrialList(fromList ? list.join(QLatin1Char('\n')) : def_.trials);
    try {
        for (const TrialLine &l : lines) {
            requireFields(def_.name, l, 7);
            for (int f : {3, 4, 5})
                trialInteger(def_.name, l, f);
            if (trialInteger(def_.name, l, 6) < 0)
                throw DefinitionError(def_.name, QStringLiteral("trials"), l.field(6),
                                      QStringLiteral("a duration in ms"), l.lineNumber, 7);
        }
    } catch (const DefinitionError &e) {
        return e.message();
    }
    // This check comes after validation, so an empty list gets this message and not a field error.
    if (lines.empty()) return QStringLiteral("The trial list of \"%1\" is empty.").arg(def_.name);
    trials_.clear();
    texts_.clear();
    for (const TrialLine &l : lines) {
        // The fields drive the display; the joined text is copied unchanged into each data line.
        trials_.push_back(l.fields);
        texts_.push_back(l.fields.join(QLatin1Char(',')));
    }
    p_.hide(Stimulus::Instructions);
    p_.show(Stimulus::Panel);
    Randomize();
    order_ = trialOrder(def_.randomize, static_cast<int>(trials_.size()));
    pi_ = 0;
    running_ = true;
    present();
    return {};
}

void WordCueTask::resumeState(kit::StateArchive &a) {
    a(trials_)(texts_)(order_)(pi_);
    const int n = static_cast<int>(trials_.size());
    // present() reads fields up to index 6 and indexes trials_ through order_[pi_], so a restored
    // state with shorter lines, mismatched lists or an out-of-range position is refused.
    a.require(static_cast<int>(texts_.size()) == n && isTrialOrder(order_, n) && pi_ >= 0 && pi_ < n);
    for (const QStringList &t : trials_)
        a.require(t.size() >= 7);
}

void WordCueTask::present() {
    p_.checkpoint(*this); // between trials: stored with the last line, or restored
    const QStringList &f = trials_[static_cast<size_t>(order_[static_cast<size_t>(pi_)])];
    const int place = f.value(3).toInt(), code = f.value(4).toInt(), direction = f.value(5).toInt();
    display_ = TrialDisplay{};
    display_.layout = 0;
    // Code 6 shows no word; the word label still gets a place.
    display_.wordText = code == 6 ? QString() : f.value(1);
    display_.glyphs.probe = direction == 1 ? QStringLiteral("h") : QStringLiteral("i");
    const PanelGeometry g = p_.geometry(display_.wordText, display_.glyphs.probe);
    const int centre = g.panelWidth / 2, half = g.wordWidth / 2;
    // With the default geometry (950 wide, word 100), centre is 475, so left is 305 and right 645.
    const int left = centre - half - 120, right = centre + half + 120;
    // Place 1 with codes 1-4 puts the word left; place 1 with any other code puts it right, and
    // place 2 reverses both.
    const bool wordLeft = (place == 1) == (code >= 1 && code <= 4);
    display_.wordAt = QPoint(wordLeft ? left : right, 0);
    // With an arrow width of 27 this gives 358 for place 1 and 648 for any other place.
    display_.arrowProbeAt = QPoint(centre + g.arrowProbeWidth / 2 + (place == 1 ? -130 : 160), 0);
    p_.layoutTrial(display_);
    p_.show(Stimulus::Fixation);
    p_.wait(500);
    p_.hide(Stimulus::Fixation);
    p_.show(Stimulus::Word);
    p_.wait(f.value(6).toInt());
    p_.hide(Stimulus::Word);
    p_.show(Stimulus::Probe);
    // The reaction time is counted from here, after the probe is shown.
    start_ = clock().counter();
}

void WordCueTask::mouseDown(int button) {
    if (!running_) return;
    const double rt = counterToMs(start_, clock().counter());
    // Answers under 20 ms are ignored: the probe stays and the timer keeps running.
    if (rt < 20) return;
    p_.hide(Stimulus::Probe);
    // Any button other than 1 or 2 is recorded as 0.
    const int response = button == 1 || button == 2 ? button : 0;
    const size_t line = static_cast<size_t>(order_[static_cast<size_t>(pi_)]);
    const QStringList fields = {QString::number(pi_ + 1),
                                ctx_.sid,
                                ctx_.sida,
                                ctx_.session,
                                ctx_.now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                                ctx_.version,
                                texts_[line],
                                QString::number(response),
                                QString::number(std::llround(rt)),
                                def_.name};
    p_.appendTrialLine(fields.join(QLatin1Char(',')));
    pi_ += 1;
    if (pi_ >= static_cast<int>(trials_.size())) {
        running_ = false;
        p_.hide(Stimulus::Panel);
        p_.show(Stimulus::Instructions);
        p_.finished();
        return;
    }
    present();
}

} // namespace vesk::attention
