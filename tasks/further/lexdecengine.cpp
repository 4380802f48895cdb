/*
 * Runs the primed lexical decision. spec() sets the definition rules. start() builds the trial
 * order through the sequence and presents the first trial. Each accepted press writes one
 * comma-joined trial line and then presents the next trial, until the sequence ends. present()
 * checkpoints the engine before every trial, so the order, position and list number archived by
 * resumeState are what a resumed run continues from. targetFor picks each trial's target from the
 * list number.
 */
#include "tasks/further/lexdecengine.h"

#include "app/rng.h"

namespace vesk::lexdec {

const kit::TaskSpec &spec() {
    // Field 10 is the prime's display time in ms, handed straight to wait and limited to 0 ...
    // 60000. Fields 11 ... 14 are the list numbers that targetFor compares. minFields 15 ensures
    // that fields 0 ... 14 all exist.
    static const kit::TaskSpec s{.columns = {kit::randomizeColumn()},
                                 .trials = kit::TrialRules{.minFields = 15,
                                                           .maxLines = 1000,
                                                           .fields = {{10, kit::Integer, 0, 60000},
                                                                      {11, kit::Integer},
                                                                      {12, kit::Integer},
                                                                      {13, kit::Integer},
                                                                      {14, kit::Integer}}}};
    return s;
}

QString targetFor(const kit::CheckedLine &line, int listNumber) {
    QString target = line.text(1);
    // No break: all four slots are checked, so with list number 3 in both fields 12 and 14, the
    // target comes from field 9, the last match.
    for (int i = 0; i < 4; ++i)
        if (line.integer(11 + i) == listNumber) target = line.text(6 + i);
    return target;
}

void Engine::start(const kit::Checked &definition) {
    seq_.start(definition.lines, definition.integer(QStringLiteral("randomize")), kSwaps);
    ran1_ = 0;
    p_.enableResponse(false);
    present();
}

void Engine::resumeState(kit::StateArchive &a) {
    seq_.archive(a);
    a(ran1_);
}

void Engine::present() {
    p_.checkpoint(*this); // between trials: stored with the last line, or restored
    const kit::CheckedLine &line = seq_.current();
    p_.showFixation(true);
    p_.wait(kFixationMs);
    p_.showFixation(false);
    p_.showWord(line.text(1));
    p_.wait(line.integer(10));
    p_.showWord(QString());
    // The list number is drawn at position 0 only, so every later trial, and a run resumed through
    // resumeState, keeps the same one.
    if (seq_.position() == 0) ran1_ = 1 + Random(4);
    p_.showWord(targetFor(line, ran1_));
    p_.enableResponse(true);
    clock_.start();
}

bool Engine::press(kit::MouseButton button) {
    if (!seq_.running()) return false;
    const auto rt = clock_.take();
    // An empty result from the clock ignores the press and leaves the display and the response
    // button as they are.
    if (!rt) return false;
    const QString respondedAt = kit::nowText(); // the line records the moment of the response
    p_.showWord(QString());
    p_.enableResponse(false);
    p_.wait(kAfterResponseMs);
    // A middle or any other button still records a trial, with code 0, and moves on.
    const int code = button == kit::MouseButton::Left ? 1 : button == kit::MouseButton::Right ? 2 : 0;
    const kit::CheckedLine &line = seq_.current();
    // Columns: 1-based position, the stamp fields with the response moment, the whole definition
    // line, the button code, the response time rounded to whole ms, and the list number.
    p_.trialLine(QStringList{QString::number(seq_.position() + 1), stamp_.sid, stamp_.sida, stamp_.session,
                             respondedAt, stamp_.version, line.joined(), QString::number(code),
                             QString::number(*rt, 'f', 0), QString::number(ran1_)}
                     .join(QLatin1Char(',')));
    // When next() reports no further line, the run is reported finished and nothing more is
    // presented.
    if (!seq_.next()) {
        p_.finished();
        return true;
    }
    present();
    return true;
}

} // namespace vesk::lexdec
