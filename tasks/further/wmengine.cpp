/*
 * Builds the two built-in processing pools, parses pool text into items, and runs the complex-span
 * trials. start() fixes the trial order and begins the first trial. Each trial alternates a memory
 * item, shown for PrimeD ms, with a processing item that answer() scores until span answers are
 * in. Then recall(), blank() and clear() fill the recall sequence, and done() writes the trial's
 * line and moves on. beginTrial() checkpoints first, so resumeState() brings back the order, the
 * trial index and the pool a continued run draws from. BeepSequence counts the paced beeps apart
 * from the trials.
 */
#include "tasks/further/wmengine.h"

#include "app/clock.h"
#include "app/kelpounit.h"
#include "app/rng.h"
#include "tasks/trialorder.h"

#include <algorithm>

namespace vesk::wm {
namespace {

// Each template makes a sensible sentence with its two words in order and a
// senseless one with them swapped.
struct Template {
    const char *text;
    const char *first;
    const char *second;
};
constexpr Template kTemplates[] = {
    {"The baker put the %1 in the %2.", "bread", "oven"},
    {"Tom poured the %1 into the %2.", "milk", "glass"},
    {"She hung her %1 on the %2.", "coat", "hook"},
    {"The %1 chased the %2 across the yard.", "dog", "ball"},
    {"Anna locked the %1 with her %2.", "door", "key"},
    {"The %1 drove the %2 to the station.", "driver", "bus"},
    {"He wrote a %1 with a %2.", "letter", "pencil"},
    {"The %1 grew tall in the %2.", "tree", "garden"},
    {"We ate %1 with a %2.", "soup", "spoon"},
    {"The %1 landed at the %2 on time.", "plane", "airport"},
    {"Mary read the %1 on the %2.", "book", "train"},
    {"The %1 swam slowly in the %2.", "fish", "pond"},
    {"He parked the %1 in the %2.", "car", "garage"},
    {"The %1 watered the %2.", "gardener", "roses"},
    {"She put the %1 in the %2 to keep it cold.", "butter", "fridge"},
    {"The %1 cut the %2 with scissors.", "tailor", "cloth"},
    {"Jack filled the %1 with %2.", "bucket", "water"},
    {"The %1 sang in the %2 all morning.", "bird", "tree"},
    {"They packed their %1 into the %2.", "clothes", "suitcase"},
    {"The %1 fixed the broken %2.", "plumber", "pipe"},
    {"Lisa planted %1 in the %2.", "flowers", "soil"},
    {"The %1 rang the %2 at noon.", "porter", "bell"},
    {"He brushed his %1 with a %2.", "teeth", "toothbrush"},
    {"He poured %1 on his %2.", "syrup", "pancakes"},
    {"We crossed the %1 on a %2.", "river", "bridge"},
    {"The %1 painted the %2 blue.", "painter", "fence"},
    {"Paul carried the %1 up the %2.", "box", "stairs"},
    {"The %1 checked the %2 of the patient.", "nurse", "pulse"},
    {"She stirred the %1 with a %2.", "tea", "spoon"},
    {"The %1 delivered the %2 before lunch.", "postman", "parcel"},
    {"He kept his %1 in his %2.", "wallet", "pocket"},
    {"The %1 milked the %2 at dawn.", "farmer", "cow"},
    {"Sara wrapped the %1 in %2.", "present", "paper"},
    {"The %1 rolled down the %2.", "ball", "hill"},
    {"He lit the %1 with a %2.", "candle", "match"},
    {"The %1 built a %2 of straw.", "bird", "nest"},
    {"We sat on the %1 in the %2.", "bench", "park"},
    {"The %1 sold fresh %2 at the market.", "grocer", "apples"},
    {"She dried her %1 with a %2.", "hands", "towel"},
    {"The %1 cleaned the %2 after dinner.", "cook", "kitchen"},
};

// Each template emits its ordered sentence flagged 1 and then its swapped one flagged 0, so the
// flags alternate 1, 0 down the list. Forty templates give 80 lines. Dropping the last removes
// "The kitchen cleaned the cook after dinner.,0", which leaves 40 Yes items and 39 No items.
QStringList buildSentences() {
    QStringList lines;
    for (const Template &t : kTemplates) {
        const QString text = QString::fromLatin1(t.text);
        // The first template yields "The baker put the bread in the oven.,1" and then "The baker
        // put the oven in the bread.,0".
        lines << text.arg(QLatin1String(t.first), QLatin1String(t.second)) + QStringLiteral(",1");
        lines << text.arg(QLatin1String(t.second), QLatin1String(t.first)) + QStringLiteral(",0");
    }
    lines.removeLast(); // 79 lines
    return lines;
}

// "(a op b) op c = r": right on even lines, off by one or two on odd ones.
QStringList buildEquations() {
    QStringList lines;
    const char *inner[] = {"x", "/", "+", "-"};
    for (int i = 0; i < 76; ++i) {
        // The operator cycles x, /, +, - with i, so each operator covers 19 of the 76 lines.
        const int op = i % 4;
        // b runs 1 ... 4 and a runs 1 ... 9. Both are stepped from i by fixed multipliers, not
        // drawn at random, so the pool is identical on every run.
        int b = 1 + (i * 5) % 4;
        int a = 1 + (i * 7) % 9;
        // For division a becomes b times 1 ... 4. For i = 1: b = 2 and a = 2 * 4 = 8, giving 8 / 2
        // = 4.
        if (op == 1) a = b * (1 + (i * 3) % 4); // whole quotients only
        // This keeps the inner subtraction at zero or above. The outer "- c" can still make the
        // result negative.
        if (op == 3 && a < b) std::swap(a, b);
        const int c = 1 + (i * 11) % 5;
        const int value = op == 0 ? a * b : op == 1 ? a / b : op == 2 ? a + b : a - b;
        // The outer operator flips every four lines: + for i = 0 ... 3, - for i = 4 ... 7, and so
        // on.
        const bool plus = (i / 4) % 2 == 0;
        const int right = plus ? value + c : value - c;
        const bool isRight = i % 2 == 0;
        // Wrong lines alternate between 2 below and 1 above the true result: i = 1 shows right -
        // 2, i = 3 shows right + 1, i = 5 shows right - 2. Trace i = 1: (8 / 2) + 2 = 6 is shown
        // as 4, with flag 0.
        const int shown = isRight ? right : right + ((i / 2) % 2 ? 1 : -2);
        lines << QStringLiteral("(%1 %2 %3) %4 %5 = %6,%7")
                     .arg(a)
                     .arg(QLatin1String(inner[op]))
                     .arg(b)
                     .arg(plus ? QLatin1Char('+') : QLatin1Char('-'))
                     .arg(c)
                     .arg(shown)
                     .arg(isRight ? 1 : 0);
    }
    return lines;
}

} // namespace

// The pool is built on the first call and shared by every later caller.
const QStringList &sentencePool() {
    static const QStringList pool = buildSentences();
    return pool;
}

const QStringList &equationPool() {
    static const QStringList pool = buildEquations();
    return pool;
}

// Carriage returns are dropped before splitting, so CRLF text parses like LF text. Line numbers
// count every line, blank ones included, so a message points at the line as it appears in the
// text.
Pool parsePool(const QString &text, const QString &poolName) {
    Pool pool;
    QString body = text;
    body.remove(QLatin1Char('\r'));
    const QStringList lines = body.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (line.trimmed().isEmpty()) continue;
        // The last comma is the separator, so the item text may hold commas: "Yes, he did,1" gives
        // the text "Yes, he did" and the flag 1.
        const qsizetype comma = line.lastIndexOf(QLatin1Char(','));
        const QString flag = comma < 0 ? QString() : line.mid(comma + 1).trimmed();
        // A line fails when it has no comma, when the comma comes first (empty text), or when the
        // trimmed flag is anything but 0 or 1, such as "2". Parsing stops at the first bad line.
        // Items read before it stay in the pool, but ok() is false.
        if (comma <= 0 || (flag != QLatin1String("0") && flag != QLatin1String("1"))) {
            pool.error = QStringLiteral("%1, line %2: a processing item is its text, a comma and 1 (Yes) "
                                        "or 0 (No).")
                             .arg(poolName)
                             .arg(i + 1);
            return pool;
        }
        // The text is kept untrimmed, including any spaces before the comma.
        pool.items.push_back({line.left(comma), flag == QLatin1String("1")});
    }
    // This also catches text made only of blank lines, such as an empty list.
    if (pool.items.empty()) pool.error = QStringLiteral("%1 holds no processing items.").arg(poolName);
    return pool;
}

// randomize accepts any integer, stypes selects Source 0 ... 2, and PrimeD is how long each memory
// item stays up, in ms, up to 60000. Every trial line needs at least 15 fields, and its span in
// field kSpanField must lie in 1 ... kSlots.
const kit::TaskSpec &spec() {
    static const kit::TaskSpec s{
        .columns = {{QStringLiteral("randomize"),
                     kit::Integer,
                     -kit::kNoLimit,
                     kit::kNoLimit,
                     {},
                     QStringLiteral("0")},
                    {QStringLiteral("stypes"), kit::Integer, 0, 2, {}, QStringLiteral("0")},
                    {QStringLiteral("PrimeD"), kit::Integer, 0, 60000, {}, QStringLiteral("0")}},
        .trials = kit::TrialRules{
            .minFields = 15, .maxLines = 1000, .fields = {{kSpanField, kit::Integer, 1, kSlots}}}};
    return s;
}

// This is milliseconds from counter zero. Only the difference of two readings is used, for the
// trial's duration.
double Engine::nowMs() const {
    return counterToMs(0, clock().counter());
}

// ti_ counts trials run; order_[ti_] picks which definition line the current trial uses.
const kit::CheckedLine &Engine::line() const {
    return lines_[static_cast<size_t>(order_[static_cast<size_t>(ti_)])];
}

int Engine::span() const {
    return line().integer(kSpanField);
}

// pool must hold at least one item, because showProcessingItem() draws an index below its size.
void Engine::start(const kit::Checked &definition, std::vector<ProcessingItem> pool) {
    name_ = definition.name();
    primeMs_ = definition.integer(QStringLiteral("PrimeD"));
    lines_ = definition.lines;
    pool_ = std::move(pool);
    // Any randomize value other than 1 is passed on as 0.
    order_ = trialOrder(definition.integer(QStringLiteral("randomize")) == 1 ? 1 : 0,
                        static_cast<int>(lines_.size()), kTrialSwaps);
    ti_ = 0;
    beginTrial();
}

// The pool is flattened into parallel texts and yes lists, archived after the order and the index.
// When loading, the same calls overwrite those locals with the stored values.
void Engine::resumeState(kit::StateArchive &a) {
    QStringList texts;
    std::vector<uint8_t> yes;
    for (const ProcessingItem &item : pool_) {
        texts << item.text;
        yes.push_back(item.yes ? 1 : 0);
    }
    a(order_)(ti_)(texts)(yes);
    // The archive is rejected if the order is not valid for the current line count, the index lies
    // outside it, the pool is empty, or the two lists differ in length.
    a.require(isTrialOrder(order_, static_cast<int>(lines_.size())) && ti_ >= 0 &&
              ti_ < static_cast<int>(lines_.size()) && !texts.isEmpty() &&
              static_cast<size_t>(texts.size()) == yes.size());
    // pool_ is replaced only after a successful load, so a rejected archive leaves the started
    // pool in place.
    if (!a.loading() || !a.ok()) return;
    pool_.clear();
    for (qsizetype i = 0; i < texts.size(); ++i)
        pool_.push_back({texts[i], yes[static_cast<size_t>(i)] != 0});
}

void Engine::beginTrial() {
    p_.checkpoint(*this); // between trials: stored with the last line, or restored
    // presentation_ starts as 1 ... 12 and is shuffled by kOrderSwaps random swaps; a swap with a
    // == b changes nothing. presentation_[k] is the item number shown k-th.
    for (int i = 0; i < kSlots; ++i)
        presentation_[static_cast<size_t>(i)] = i + 1;
    for (int i = 0; i < kOrderSwaps; ++i) {
        const int a = Random(kSlots), b = Random(kSlots);
        std::swap(presentation_[static_cast<size_t>(a)], presentation_[static_cast<size_t>(b)]);
    }
    // The per-trial tallies restart here, so rts_ and correct_ slots past the span are written out
    // as 0.
    recall_.clear();
    rts_.fill(0);
    correct_.fill(0);
    answered_ = right_ = wrong_ = 0;
    p_.showScore(QStringLiteral("0"));
    p_.showFixation(true);
    p_.wait(kFixationMs);
    p_.showFixation(false);
    showMemoryItem(0);
    // The duration starts after the first memory item's wait, not at fixation.
    trialStartMs_ = nowMs();
    showProcessingItem();
}

void Engine::showMemoryItem(int index) {
    // Item number n (1 ... 12) is read from field n + kFirstItemField - 1, so item 1 reads field 3
    // and item 12 reads field 14.
    p_.showItem(line().text(presentation_[static_cast<size_t>(index)] + kFirstItemField - 1));
    // With PrimeD at 0, the processing item follows at once.
    p_.wait(primeMs_);
}

void Engine::showProcessingItem() {
    // Draws only from lines that exist, however short the pool.
    const int from = std::min(kPoolDraw, static_cast<int>(pool_.size()));
    // Draws are with replacement, so an item can come up twice in a trial. With the 79 sentences,
    // only the first 66 are ever drawn.
    item_ = pool_[static_cast<size_t>(Random(from))];
    p_.showItem(item_.text);
    p_.showAnswer(true);
    phase_ = Phase::Processing;
    clock_.start();
}

// Each accepted answer stores its rounded response time and correctness in slot answered_. It then
// either shows the next memory and processing pair or, after span answers, moves to recall. A
// trial therefore shows span memory items and span processing items.
bool Engine::answer(Answer a) {
    if (phase_ != Phase::Processing) return false;
    const auto rt = clock_.take();
    // A take() with no value leaves the item waiting and the phase unchanged.
    if (!rt) return false;
    clock_.stop();
    // Answer::Other never counts as right.
    const bool ok = (item_.yes && a == Answer::Yes) || (!item_.yes && a == Answer::No);
    // The time is rounded to whole ms: 412.6 becomes 413.
    rts_[static_cast<size_t>(answered_)] = static_cast<int>(*rt + 0.5);
    correct_[static_cast<size_t>(answered_)] = ok ? 1 : 0;
    ++answered_;
    ok ? ++right_ : ++wrong_;
    // The score is running accuracy: 3 right out of 4 shows "0.75".
    p_.showScore(QString::number(double(right_) / answered_, 'f', 2));
    if (answered_ < span()) {
        showMemoryItem(answered_);
        showProcessingItem();
    } else {
        endProcessing();
    }
    return true;
}

// Captions come from all twelve item fields in definition order, whatever the span, so button n
// stands for item number n as used in presentation_.
void Engine::endProcessing() {
    lastResponseMs_ = nowMs();
    phase_ = Phase::Recall;
    p_.showItem(QString());
    p_.showAnswer(false);
    QStringList captions;
    for (int i = 0; i < kSlots; ++i)
        captions << line().text(kFirstItemField + i);
    p_.showRecall(true, captions);
}

// A button may be chosen more than once. Its box shows the latest position, so button 4 chosen
// first and third shows "3".
bool Engine::recall(int button) {
    if (phase_ != Phase::Recall || button < 1 || button > kSlots || recall_.size() >= size_t(kSlots))
        return false;
    recall_.push_back(button);
    p_.setBox(button, QString::number(recall_.size()));
    return true;
}

bool Engine::blank() {
    // A blank takes one of the twelve places but writes no box.
    if (phase_ != Phase::Recall || recall_.size() >= size_t(kSlots)) return false;
    recall_.push_back(kBlank);
    return true;
}

bool Engine::clear() {
    if (phase_ != Phase::Recall || recall_.empty()) return false;
    const int last = recall_.back();
    recall_.pop_back();
    // Blanks are stored as kBlank, a negative value, and have no box to empty.
    if (last > 0) p_.setBox(last, QString());
    return true;
}

// The line holds the trial number and definition line (both counted from 1), the stamp, the time,
// the duration followed directly by line().joined(), accuracy and the name. Then come the sections
// P, A, rt and C, each with twelve values.
QString Engine::trialLine() const {
    const int duration = static_cast<int>(lastResponseMs_ - trialStartMs_ + 0.5);
    QString s = QStringList{QString::number(ti_ + 1),
                            QString::number(order_[static_cast<size_t>(ti_)] + 1),
                            stamp_.sid,
                            stamp_.sida,
                            stamp_.session,
                            kit::nowText(),
                            stamp_.version,
                            QString::number(duration) + line().joined(),
                            QString::number(double(right_) / std::max(1, answered_), 'f', 2),
                            QStringLiteral("P"),
                            name_}
                    .join(QLatin1Char(','));
    s += QLatin1Char(',');
    const int n = span();
    // Presentation numbers past the span are written as 0: span 3 with items 5, 2, 9 gives
    // "5,2,9,0,0,...".
    for (int i = 0; i < kSlots; ++i)
        s += QString::number(i < n ? presentation_[static_cast<size_t>(i)] : 0) + QLatin1Char(',');
    s += QStringLiteral("A,");
    // Recall entries are padded with 0 to twelve; a blank appears as -9.
    for (int i = 0; i < kSlots; ++i)
        s +=
            QString::number(i < int(recall_.size()) ? recall_[static_cast<size_t>(i)] : 0) + QLatin1Char(',');
    s += QStringLiteral("rt,");
    for (int v : rts_)
        s += QString::number(v) + QLatin1Char(',');
    // C ends the line, with each value preceded by its comma, so the line has no trailing comma.
    s += QLatin1Char('C');
    for (int v : correct_)
        s += QLatin1Char(',') + QString::number(v);
    return s;
}

// Only a trial in recall can end. The line goes out before ti_ advances, so it carries this
// trial's numbers.
bool Engine::done() {
    if (phase_ != Phase::Recall) return false;
    p_.trialLine(trialLine());
    phase_ = Phase::Idle;
    p_.showRecall(false, {});
    // After the last line, finished() is called and no new trial begins; ti_ is left equal to the
    // line count.
    if (++ti_ >= static_cast<int>(lines_.size())) {
        p_.finished();
        return true;
    }
    beginTrial();
    return true;
}

// With kBeepTicks at 150, ticks 1 ... 150 each play and count, and tick 151 plays the last beep
// and stops, for 151 beeps in all. A tick while stopped plays nothing.
BeepSequence::Tick BeepSequence::tick() {
    if (!running_) return {};
    if (count_ >= kBeepTicks) {
        running_ = false;
        return {true, true};
    }
    ++count_;
    return {true, false};
}

} // namespace vesk::wm
