/*
 * Holds the rules and the run logic of the agree/disagree task. spec and sentenceSpec describe the
 * definition columns and trial lines the checker accepts. Engine::start takes the checked
 * definition and orders the trials with trialOrder. present, key, space and answer then step
 * through each trial, talking only to the presenter p_. whichone_ marks that answers are open, and
 * primeOrProbe_ decides whether a space press brings the question (true) or the second text
 * (false). answer records a comma-separated line, then either presents the next trial or calls
 * finish, which works out accuracy and mean reaction time.
 */
#include "tasks/interpretation/inttrainengine.h"

#include "app/rng.h"
#include "tasks/trialorder.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace vesk::inttrain {
namespace {

// An integer column with no range limit and a default of "0".
kit::ColumnRule flag(const char *column) {
    return {QLatin1String(column), kit::Integer, -kit::kNoLimit, kit::kNoLimit, {}, QStringLiteral("0")};
}

// Each trial line needs at least Ssoa+1 fields, Sstop must be an integer and Ssoa an integer from
// 0 to 60000, with at most kMaxLines lines.
kit::TrialRules listRules(const QString &column) {
    return kit::TrialRules{.column = column,
                           .minFields = Ssoa + 1,
                           .maxLines = kMaxLines,
                           .fields = {{Sstop, kit::Integer}, {Ssoa, kit::Integer, 0, 60000}}};
}

// Reaction times to the microsecond, without trailing zeros ("420", "612.346").
QString rtText(double ms) {
    // Rounds to three decimals, then strips trailing zeros and a bare point: 612.3460 gives
    // "612.346" and 420.000 gives "420".
    QString t = QString::number(std::round(ms * 1000.0) / 1000.0, 'f', 3);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    return t;
}

int clampTo(int wanted, int size, int room) {
    // Limits the position to 0 through room−size, or to 0 when the widget is larger than the room:
    // wanted 900, size 600 and room 1024 give 424.
    return std::clamp(wanted, 0, std::max(0, room - size));
}

QPoint inside(QPoint wanted, QSize size, QSize form) {
    return {clampTo(wanted.x(), size.width(), form.width()),
            clampTo(wanted.y(), size.height(), form.height())};
}

} // namespace

kit::TaskSpec spec(const QString &column) {
    return kit::TaskSpec{.columns = {flag("randomize"),
                                     flag("idiographic"),
                                     flag("DoubleS"),
                                     flag("Leaveon"),
                                     flag("stypes"),
                                     flag("whatisit"),
                                     flag("EEG"),
                                     {QStringLiteral("FixD"), kit::Integer, 0, 60000}},
                         .trials = listRules(column)};
}

kit::TaskSpec sentenceSpec() {
    return kit::TaskSpec{.trials = listRules(QStringLiteral("imp"))};
}

TaskKeyCode classify(const kit::KeyPress &k) {
    // The left arrow and 1 mean agree, the right arrow and 3 mean disagree, and F1 and F2 get
    // codes of their own.
    if (k.key == Qt::Key_Space) return {KeyKind::Space, 0};
    if (k.key == Qt::Key_Left) return {KeyKind::Answer, kAgree};
    if (k.key == Qt::Key_Right) return {KeyKind::Answer, kDisagree};
    if (k.is(Qt::Key_1, true)) return {KeyKind::Answer, kAgree};
    if (k.is(Qt::Key_3, true)) return {KeyKind::Answer, kDisagree};
    if (k.key == Qt::Key_F1) return {KeyKind::Answer, kF1};
    if (k.key == Qt::Key_F2) return {KeyKind::Answer, kF2};
    return {KeyKind::Other, 0};
}

QString fixedText(double value, int precision, int decimals) {
    // Infinite and NaN values are printed as QString::number writes them.
    if (!std::isfinite(value)) return QString::number(value);
    // Round to the significant digits first, as the fixed-point texts of the hub do.
    const double rounded = QString::number(value, 'e', precision - 1).toDouble();
    const double magnitude = std::fabs(rounded);
    // With precision 4 and 2 decimals, 87.456 rounds to 87.46 and prints "87.46"; a magnitude of
    // 10^precision or more switches to exponent form.
    if (magnitude >= std::pow(10.0, precision)) return QString::number(rounded, 'E', precision - 1);
    return QString::number(rounded, 'f', decimals);
}

std::optional<Feedback> feedbackFor(int sstop, int answer, int whatisit, const QString &trialText) {
    // Only agree or disagree answers on lines whose Sstop is 1 or 2 get feedback; F1, F2 and other
    // Sstop values get none.
    if (answer != kAgree && answer != kDisagree) return std::nullopt;
    if (sstop != 1 && sstop != 2) return std::nullopt;
    Feedback f;
    // Sstop 1 expects agree and Sstop 2 expects disagree.
    f.match = (sstop == 1 && answer == kAgree) || (sstop == 2 && answer == kDisagree);
    if (f.match)
        f.caption = QStringLiteral("Great!");
    else
        f.caption = sstop == 1 ? QStringLiteral("Try again!") : QStringLiteral("Try again");
    // With whatisit 2 the line's own feedback text is shown instead of "correct"/"incorrect".
    if (whatisit == 2)
        f.text = trialText;
    else
        f.text = f.match ? QStringLiteral("You are correct ") : QStringLiteral("You are incorrect ");
    return f;
}

Layout layoutFor(QSize form, const Sizes &s) {
    // Every position comes from half the form width: on a 1024-wide form w is 512, so the memo and
    // displays sit at (156,56), the cross at (216,56) and the question at (156,156), each then
    // clamped inside the form.
    const int w = form.width() / 2;
    const int left = w / 2 - 100, top = w / 2 - 200;
    Layout l;
    l.memo = inside({left, top}, s.memo, form);
    // The Start button goes 20 pixels below the memo's clamped position.
    l.start = inside({w / 2 - 50, l.memo.y() + s.memo.height() + 20}, s.start, form);
    l.cross = inside({w / 2 - 40, top}, s.cross, form);
    l.display = inside({left, top}, s.display, form);
    l.question = inside({left, w / 2 - 100}, s.question, form);
    return l;
}

Options Options::from(const kit::Checked &d) {
    Options o;
    o.doubleS = d.integer(QStringLiteral("DoubleS"));
    o.leaveon = d.integer(QStringLiteral("Leaveon"));
    o.stypes = d.integer(QStringLiteral("stypes"));
    o.whatisit = d.integer(QStringLiteral("whatisit"));
    o.fixD = d.integer(QStringLiteral("FixD"));
    o.randomize = d.integer(QStringLiteral("randomize"));
    return o;
}

void Engine::start(const kit::Checked &definition) {
    o_ = Options::from(definition);
    lines_ = definition.lines;
    Randomize();
    // ra_ maps each step to a line index; with randomize 1 trialOrder is asked for a shuffled
    // order.
    ra_ = trialOrder(o_.randomize == 1 ? 1 : 0, static_cast<int>(lines_.size()), kSwaps);
    pi_ = 0; // every run starts at its first trial
    accu_ = meanrt_ = 0;
    primeOrProbe_ = true;
    whichone_ = false;
    running_ = true;
    present(true);
}

const kit::CheckedLine &Engine::line() const {
    // Reads the current step's line through the order: pi_ 0 with ra_ {2,0,1} gives lines_[2].
    return lines_[static_cast<size_t>(ra_[static_cast<size_t>(pi_)])];
}

QString Engine::firstText() const {
    // DoubleS 1 swaps which of St and Sb is shown first.
    return line().text(o_.doubleS == 1 ? St : Sb);
}

QString Engine::secondText() const {
    return line().text(o_.doubleS == 1 ? Sb : St);
}

QString Engine::questionText() const {
    return line().text(Sfoe) + QLatin1Char('?');
}

void Engine::resumeState(kit::StateArchive &a) {
    // The archive carries the order, the step and both running sums; on restore, require rejects
    // an order that is not valid for the line count, or a step outside it.
    a(ra_)(pi_)(accu_)(meanrt_);
    const int n = static_cast<int>(lines_.size());
    a.require(isTrialOrder(ra_, n) && pi_ >= 0 && pi_ < n);
}

void Engine::present(bool first) {
    // Between trials: stored with the last line, or restored (the run's first
    // markers then lie behind it).
    if (p_.checkpoint(*this)) first = false;
    p_.wait(kBeforeTrialMs);
    p_.showQuestion(QuestionBox::Edit3, QString());
    p_.showCross(true);
    // Markers are sent only for the first trial of a run.
    if (first) p_.marker(kMarkerFixation);
    p_.wait(o_.fixD);
    p_.showCross(false);
    p_.showFirst(firstText());
    if (first) p_.marker(kMarkerFirst);
    whichone_ = false;
    if (o_.leaveon == 1) {
        // The first text stays; the space bar brings this trial's second text and the question.
        p_.showHint(QString());
        // With primeOrProbe_ false, the next space press brings the second text.
        primeOrProbe_ = false;
        return;
    }
    primeOrProbe_ = true;
    // Waits this line's SOA, then the second text replaces the first.
    p_.wait(line().integer(Ssoa));
    p_.showFirst(QString());
    p_.showSecond(secondText());
    if (first) p_.marker(kMarkerSecond);
    // With stypes 0, answers open after a short delay; otherwise a space press must first bring
    // the question.
    if (o_.stypes == 0) {
        p_.wait(kBeforeAnswerMs);
        openAnswers();
    }
}

void Engine::openAnswers() {
    // The reaction time is measured from this moment, when answers open.
    clock_.start();
    whichone_ = true;
}

bool Engine::key(const kit::KeyPress &k) {
    // Auto-repeated presses are ignored.
    if (!running_ || k.autoRepeat) return false;
    const TaskKeyCode c = classify(k);
    switch (c.kind) {
    case KeyKind::Space:
        space();
        return true;
    case KeyKind::Answer:
        if (!whichone_) {
            p_.showHint(kHintSpaceNotAnswer);
            return true;
        }
        // An answer counts only when the clock yields a time; it is then scored and the trial
        // moves on.
        if (const auto rt = clock_.take()) {
            answer(c.code, *rt);
            return true;
        }
        return false; // under the floor: a press queued during the presentation
    case KeyKind::Other:
        // The hint asks for an answer when the answers are open after the question, and for the
        // space bar otherwise.
        p_.showHint(whichone_ && primeOrProbe_ ? kHintAnswer : kHintSpace);
        return true;
    }
    return false;
}

void Engine::space() {
    // With the question shown and answers open, space is the wrong key.
    if (primeOrProbe_ && whichone_) {
        p_.showHint(kHintAnswerNotSpace);
        return;
    }
    // The first space after the second text replaces it with the question in the Edit3 box and
    // opens answers.
    if (primeOrProbe_) {
        p_.showHint(QString());
        p_.showSecond(QString());
        p_.showQuestion(QuestionBox::Edit3, questionText());
        openAnswers();
        return;
    }
    // In the Leaveon path the second text replaces the first and the question appears beside it.
    p_.showFirst(QString());
    p_.showHint(QString());
    p_.showSecond(secondText());
    // The second-display marker for the first trial is sent here, since present returned before
    // sending it.
    if (pi_ == 0) p_.marker(kMarkerSecond);
    p_.showQuestion(QuestionBox::Question, questionText());
    openAnswers();
    primeOrProbe_ = true;
}

void Engine::answer(int code, double rt) {
    // Answers close first, so one trial cannot be scored twice.
    whichone_ = false;
    // The time is taken before the feedback box is shown.
    const QString when = kit::nowText();
    p_.showQuestion(QuestionBox::Question, QString());
    p_.showSecond(QString());
    p_.showHint(QString());
    const auto box = feedbackFor(line().integer(Sstop), code, o_.whatisit, line().text(FeedbackText));
    if (box) p_.feedback(box->caption, box->text);
    // Only matching answers add to accuracy; F1 and F2 still count as trials in the means.
    if (box && box->match) accu_ += 1;
    record(code, rt, when);
    meanrt_ += rt;
    ++pi_;
    if (pi_ < static_cast<int>(lines_.size()))
        present(false);
    else
        finish();
}

void Engine::record(int code, double rt, const QString &when) {
    const kit::CheckedLine &l = line();
    // The fields are: the 1-based step, the 1-based line number from ra_, the participant's stamp,
    // the time, the version, the line's fields, the answer code, the SOA and the reaction time.
    const QString text = QStringList{QString::number(pi_ + 1),
                                     QString::number(ra_[static_cast<size_t>(pi_)] + 1),
                                     stamp_.sid,
                                     stamp_.sida,
                                     stamp_.session,
                                     when,
                                     stamp_.version,
                                     l.text(Sftype),
                                     l.text(St),
                                     l.text(Sb),
                                     l.text(Sfoe),
                                     l.text(Sstop),
                                     QString::number(code),
                                     l.text(Ssoa),
                                     rtText(rt)}
                             .join(QLatin1Char(','));
    p_.trialLine(text);
    p_.lastLine(text);
}

void Engine::finish() {
    // The sums become means: 15 matches in 20 trials give 0.75, shown as "75.00".
    accu_ /= pi_;
    meanrt_ /= pi_;
    running_ = false;
    // Accuracy is shown as a percentage rounded to 4 significant digits, mean RT to 5, both with
    // two decimals.
    p_.results(fixedText(accu_ * 100.0, 4, 2), fixedText(meanrt_, 5, 2));
    p_.showQuestion(QuestionBox::Edit3, QString());
    p_.finished();
}

} // namespace vesk::inttrain
