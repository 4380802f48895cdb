/*
 * Runs the keypad word grid from checked lines: start orders the lines, begin opens each trial
 * with a fixation and an empty grid and starts the response clock, tick alternates the two
 * arrangements, and key logs a keypad answer and then moves on or finishes.
 */
#include "tasks/further/iabengine.h"

#include "app/rng.h"

#include <QStringList>

namespace vesk::iab {

const kit::TaskSpec &spec() {
    static const kit::TaskSpec s{.columns = {kit::randomizeColumn()},
                                 .trials = kit::TrialRules{.minFields = 11, .maxLines = 1000}};
    return s;
}

Grid targetArrangement(const kit::CheckedLine &line, int target) {
    Grid g;
    for (int place = 1; place <= kPlaces; ++place)
        g[static_cast<size_t>(place - 1)] = line.text(place + 1);
    // The target overwrites one filler: with target 5, places 1 to 9 first get fields 2 to 10,
    // then place 5 shows field 1, so field 6 is not shown.
    g[static_cast<size_t>(target - 1)] = line.text(1);
    return g;
}

Grid shiftedArrangement(const kit::CheckedLine &line) {
    Grid g;
    for (int place = 1; place < kPlaces; ++place)
        g[static_cast<size_t>(place - 1)] = line.text(place + 2);
    g[kPlaces - 1] = line.text(2);
    return g;
}

int keypadPlace(const kit::KeyPress &key) {
    if (!key.keypad) return -1;
    // Qt numbers the digit keys consecutively, so Key_7 minus Key_0 gives place 7.
    if (key.key >= Qt::Key_1 && key.key <= Qt::Key_9) return key.key - Qt::Key_0;
    if (key.key == Qt::Key_0 || key.key == Qt::Key_Asterisk || key.key == Qt::Key_Plus) return 0;
    return -1;
}

void Engine::start(const kit::Checked &definition) {
    Randomize();
    seq_.start(definition.lines, definition.integer(QStringLiteral("randomize")), kSwaps);
    p_.wait(kStartWaitMs);
    begin();
}

void Engine::resumeState(kit::StateArchive &a) {
    seq_.archive(a);
}

void Engine::begin() {
    p_.checkpoint(*this); // between trials: stored with the last line, or restored
    p_.timer(true, kTickMs);
    p_.showFixation(true);
    p_.wait(kFixationMs);
    p_.showFixation(false);
    // The grid is emptied before it is shown so the last trial's words never flash, and flip_
    // makes the first tick show the target arrangement.
    p_.setPlaces(Grid{});
    p_.showGrid(true);
    flip_ = true;
    ran1_ = 1 + Random(kPlaces);
    clock_.start();
}

void Engine::tick() {
    if (!seq_.running() || !clock_.running()) return;
    p_.setPlaces(flip_ ? targetArrangement(line(), ran1_) : shiftedArrangement(line()));
    flip_ = !flip_;
}

bool Engine::key(const kit::KeyPress &key) {
    const int place = keypadPlace(key);
    if (!seq_.running() || place < 0) return false;
    // An empty take is ignored and leaves the trial running.
    const auto rt = clock_.take();
    if (!rt) return false;
    p_.timer(false, 0);
    p_.trialLine(QStringList{QString::number(seq_.position() + 1), stamp_.sid, stamp_.sida, stamp_.session,
                             kit::nowText(), stamp_.version, line().joined(), QString::number(ran1_),
                             QString::number(place), QString::number(*rt, 'f', 0)}
                     .join(QLatin1Char(',')));
    p_.showGrid(false);
    const bool more = seq_.next();
    p_.wait(kGapMs);
    if (more) {
        begin();
        return true;
    }
    p_.finished();
    return true;
}

} // namespace vesk::iab
