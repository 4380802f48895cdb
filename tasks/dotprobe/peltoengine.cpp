/*
 * Runs the picture-memory dot probe as a chain driven through the presenter. start builds Trials
 * from the checked definition, starts the sequence and shows the first trial. Each accepted press
 * asks the recognition question, logs one line and presents the next trial. busy_ stays set across
 * presenter waits, so presses arriving meanwhile are refused.
 */
#include "tasks/dotprobe/peltoengine.h"

#include "app/clock.h"
#include "app/rng.h"

namespace vesk::pelto {

const kit::TaskSpec &spec() {
    // Trial lines need at least 7 fields, there may be at most 1001 of them, and field 5 (read by
    // Trial::from as ssoa) must be an integer from 0 to 60000. The break column defaults to "0".
    static const kit::TaskSpec s{
        .columns = {kit::randomizeColumn(),
                    {QStringLiteral("FixD"), kit::Integer, 0, 60000},
                    {QStringLiteral("PrimeD"), kit::Integer, 0, 60000},
                    {QStringLiteral("break"), kit::Integer, 0, kit::kNoLimit, {}, QStringLiteral("0")}},
        .trials = kit::TrialRules{.minFields = 7, .maxLines = 1001, .fields = {{5, kit::Integer, 0, 60000}}}};
    return s;
}

Trial Trial::from(const kit::CheckedLine &line) {
    Trial t;
    QString *first[] = {&t.st, &t.sb, &t.sfoe, &t.sstop, &t.sftype, &t.ssoa, &t.sme};
    for (int i = 0; i < 7; ++i)
        *first[i] = line.text(i);
    // Everything from the eighth field on is rejoined with commas: "a,b,c,d,e,f,g,h,i" gives smt
    // "h,i".
    t.smt = line.fields().mid(7).join(QLatin1Char(','));
    return t;
}

// A field with a comma is wrapped in double quotes, and any inner double quotes become single
// quotes so the quoting stays balanced: say "x", y becomes "say 'x', y".
QString logField(const QString &text) {
    if (!text.contains(QLatin1Char(','))) return text;
    QString inner = text;
    inner.replace(QLatin1Char('"'), QLatin1Char('\''));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

void Engine::start(const kit::Checked &definition) {
    std::vector<Trial> trials;
    for (const kit::CheckedLine &l : definition.lines)
        trials.push_back(Trial::from(l));
    seq_.start(std::move(trials), definition.integer(QStringLiteral("randomize")), kSwaps);
    name_ = definition.name();
    fixD_ = definition.integer(QStringLiteral("FixD"));
    primeD_ = definition.integer(QStringLiteral("PrimeD"));
    breakAt_ = definition.integer(QStringLiteral("break"));
    resp_ = 0;
    // With no trials to run, nothing is shown and busy_ stays false.
    if (!seq_.running()) return;
    // busy_ is held through the start wait and the first presentation, so press() refuses anything
    // in that span.
    busy_ = true;
    p_.showResponseButton(true);
    p_.wait(kStartWaitMs);
    p_.showFixation(true);
    present();
    busy_ = false;
}

void Engine::resumeState(kit::StateArchive &a) {
    seq_.archive(a);
}

void Engine::present() {
    p_.checkpoint(*this); // between trials: stored with the last line, or restored
    const Trial &t = trial();
    // fixD_ is waited twice: once before the pair is loaded and once after the cross is hidden.
    p_.wait(fixD_);          // T1
    p_.loadPair(t.st, t.sb); // T2
    p_.showFixation(false);  // T3
    p_.wait(fixD_);
    p_.loadMemory(t.sme, t.smt); // T4
    p_.showMemoryImage(false);
    p_.showMemoryPanel(true); // T5
    p_.wait(kMemoryMs);
    p_.showMemoryPanel(false);
    p_.showFixation(true); // T6
    p_.wait(kCrossMs);
    p_.showFixation(false);
    p_.showPair(true); // T7
    p_.wait(primeD_);
    p_.showPair(false);
    // ssoa is the gap between the pair going off and the probe appearing.
    p_.wait(t.ssoa.toInt());
    // sfoe "1" shows F and anything else shows E. sstop "1" puts the probe in the top slot.
    p_.showProbe(t.sfoe == QLatin1String("1") ? QStringLiteral("F") : QStringLiteral("E"), // T8
                 t.sstop == QLatin1String("1"));
    p_.showResponseButton(true);
    // crosstime_ feeds the logged ticks, while clock_ separately decides whether a press counts.
    crosstime_ = clock().tickCount();
    clock_.start();
}

bool Engine::press(kit::MouseButton button) {
    if (!seq_.running() || busy_) return false;
    if (button != kit::MouseButton::Left && button != kit::MouseButton::Right) return false;
    // A press the clock does not accept, such as one that comes too early, is ignored.
    const auto rt = clock_.take();
    if (!rt) return false;
    // Ticks from the probe to now are logged as they are, separately from rt.
    const qint64 ticks = static_cast<qint64>(clock().tickCount()) - crosstime_;
    busy_ = true;
    clock_.stop();
    // Left is logged as 1 and right as 2.
    resp_ = button == kit::MouseButton::Left ? 1 : 2;
    p_.hideProbe();
    p_.showMemoryImage(true);
    p_.showMemoryPanel(true);
    p_.wait(kMemoryMs);
    p_.showMemoryPanel(false);
    // The recognition answer is logged as 6 for Yes and 7 for No.
    const int answer = p_.askSamePicture() ? kAnswerYes : kAnswerNo;
    const Trial &t = trial();
    // Position and index are logged one-based.
    p_.trialLine(QStringList{QString::number(seq_.position() + 1), QString::number(seq_.index() + 1),
                             stamp_.sid, stamp_.sida, stamp_.session, kit::nowText(), stamp_.version,
                             logField(t.sftype), logField(t.st), logField(t.sb), logField(t.sfoe),
                             logField(t.sstop), QString::number(resp_), t.ssoa, QString::number(ticks),
                             logField(t.sme), logField(t.smt), QString::number(answer)}
                     .join(QLatin1Char(',')));
    // The break check reads the position after advancing. A breakAt_ of 0 never triggers a break.
    const bool more = seq_.next();
    if (breakAt_ > 0 && seq_.position() == breakAt_) p_.experimenterBreak();
    // On the last trial, the break dialog (if due) comes first, then busy_ is cleared, the button
    // is hidden and finished() is called.
    if (!more) {
        busy_ = false;
        p_.showResponseButton(false);
        p_.finished();
        return true;
    }
    p_.showFixation(true);
    p_.hideProbe();
    present();
    busy_ = false;
    return true;
}

} // namespace vesk::pelto
