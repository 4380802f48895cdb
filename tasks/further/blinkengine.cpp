/*
 * Runs the attentional blink task from checked definition lines to logged trial lines. parseStream
 * turns each line into thirteen codes and a red word, checkStreams applies it to the whole
 * definition, and Engine::start takes the resulting streams together with the FixD and PrimeD
 * durations and an order. From then on ready, answerThreat and answerWater move state_ from Ready
 * to Threat or Water and back to Ready. Each of them checks state_ first, so a call out of turn
 * returns false. The line s_ grows through one stream and its answers and is sent out whole after
 * the water answer.
 */
#include "tasks/further/blinkengine.h"

#include "app/rng.h"
#include "data/definitionfields.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace vesk::blink {

const QStringList &distractors() {
    static const QStringList d = {
        "zimbadwe", "camerun", "syria",   "lebanon", "turkey", "algeria",   "rumania",  "ecuador", "egypt",
        "italy",    "austria", "spain",   "mexico",  "canada", "germany",   "bulgaria", "france",  "sweden",
        "greece",   "sweden",  "england", "tailand", "japan",  "venezuela", "uruguay"};
    return d;
}

std::optional<Stream> parseStream(const QString &line, int *badCode) {
    Stream s;
    for (int n = 1; n <= kCodes; ++n) {
        const qsizetype at = 2 * n - 2;
        const QChar c = at < line.size() ? line[at] : QChar();
        // Only ASCII 0 to 9 count. A short line yields a null QChar, which fails the digit test,
        // so a line that stops early names the first code past its end.
        const int value = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0' : -1;
        // Codes 1 to 9 must be 0 to 3, code 12 must be 1 or 2, and the rest may be any digit; for
        // example "1 0 4..." fails at code 3, since 4 exceeds kDistractor.
        const bool ok = value >= 0 && (n > kStreamPositions || value <= kDistractor) &&
                        (n != kQuestionCode || value == 1 || value == 2);
        if (!ok) {
            if (badCode) *badCode = n;
            return std::nullopt;
        }
        s.codes[static_cast<size_t>(n - 1)] = value;
    }
    // The red word starts at index 26, skipping the character after code 13 at index 24, and is
    // kept as it stands.
    s.redWord = line.mid(2 * kCodes);
    return s;
}

const kit::TaskSpec &spec() {
    static const kit::TaskSpec s{
        .columns = {{QStringLiteral("randomize"),
                     kit::Integer,
                     -kit::kNoLimit,
                     kit::kNoLimit,
                     {},
                     QStringLiteral("0")},
                    {QStringLiteral("FixD"), kit::Integer, 0, 60000, {}, QStringLiteral("0")},
                    {QStringLiteral("PrimeD"), kit::Integer, 0, 60000}},
        // Any length runs in full: the order is not a fixed-size table here.
        .trials = kit::TrialRules{.minFields = 1, .maxLines = std::numeric_limits<int>::max()}};
    return s;
}

Streams checkStreams(const kit::Checked &definition) {
    Streams out;
    for (const kit::CheckedLine &line : definition.lines) {
        int bad = 0;
        const auto s = parseStream(line.joined(), &bad);
        if (!s) {
            // Character positions in the message count from 1: code 12 sits at index 22, so its
            // message names character 23.
            const QString expected =
                bad == kQuestionCode      ? QStringLiteral("code %1: the digit 1 or 2 at character %2")
                : bad <= kStreamPositions ? QStringLiteral("code %1: a digit 0 to 3 at character %2")
                                          : QStringLiteral("code %1: a digit at character %2");
            out.message = DefinitionError(definition.name(), QStringLiteral("trials"), line.joined(),
                                          expected.arg(bad).arg(2 * bad - 1), line.lineNumber(), bad)
                              .message();
            // One bad line voids the whole list, so the caller gets either every stream or none
            // plus a message.
            out.streams.clear();
            return out;
        }
        out.streams.push_back(*s);
    }
    return out;
}

void Engine::start(const kit::Checked &definition, std::vector<Stream> streams) {
    streams_ = std::move(streams);
    fixMs_ = definition.integer(QStringLiteral("FixD"));
    wordMs_ = definition.integer(QStringLiteral("PrimeD"));
    Randomize();
    trial_ = 1;
    const int n = static_cast<int>(streams_.size());
    ra_.resize(static_cast<size_t>(n));
    // The order starts as 0, 1, ... n-1. With randomize 1 it is mixed by 601 swaps of two drawn
    // indices; any other value keeps list order.
    std::iota(ra_.begin(), ra_.end(), 0);
    if (definition.integer(QStringLiteral("randomize")) == 1)
        for (int k = 0; k < kSwaps; ++k) {
            const int a = Random(n), b = Random(n);
            std::swap(ra_[static_cast<size_t>(a)], ra_[static_cast<size_t>(b)]);
        }
    state_ = State::Ready;
    p_.checkpoint(*this); // a continued run restores its order and next stream here
    p_.showReady(true);
}

void Engine::resumeState(kit::StateArchive &a) {
    a(ra_)(trial_);
    // Example with three streams: a stored order 2,0,1 sorts to 0,1,2 and passes, and trial 4
    // means all three were answered, so the next ready ends the run at once.
    const int n = static_cast<int>(streams_.size());
    std::vector<int> sorted = ra_;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> all(static_cast<size_t>(n));
    std::iota(all.begin(), all.end(), 0);
    // The order names every stream once; the next stream may be one past the last.
    a.require(sorted == all && trial_ >= 1 && trial_ <= n + 1);
}

QString Engine::distractor() const {
    return distractors()[Random(static_cast<int>(distractors().size()))];
}

void Engine::show(const QString &word, Colour colour) {
    p_.showWord(word, colour);
    p_.wait(wordMs_);
}

bool Engine::ready() {
    if (state_ != State::Ready) return false;
    p_.showReady(false);
    // trial_ counts from 1, so with n streams trial n+1 means every stream has run, and this press
    // ends the run instead of starting one.
    if (trial_ - 1 >= static_cast<int>(streams_.size())) {
        state_ = State::Done;
        p_.finished();
        return true;
    }
    stream();
    return true;
}

void Engine::stream() {
    // ra_ maps the trial number to a stream index; the logged stream number is that index plus 1.
    const int index = ra_[static_cast<size_t>(trial_ - 1)];
    const Stream &st = streams_[static_cast<size_t>(index)];
    s_ = QStringList{QString::number(trial_),
                     QString::number(index + 1),
                     stamp_.sid,
                     stamp_.sida,
                     stamp_.session,
                     kit::nowText(),
                     stamp_.version}
             .join(QLatin1Char(','));
    zuyn_ = 0;
    // Example: Random returning 3 gives 11 leading distractors, logged right after the stamp
    // fields.
    const int leading = kMinLeading + Random(kMaxLeading - kMinLeading + 1);
    p_.showFixation(true);
    p_.wait(fixMs_);
    p_.showFixation(false);
    for (int k = 0; k < leading; ++k)
        show(distractor(), Colour::Black);
    s_ += QLatin1Char(',') + QString::number(leading);
    // Each of positions 1 to 9 takes one PrimeD slot, except code 0, which only holds the previous
    // word 1 ms longer. Every position coded 1 appends the red word, so the field count depends on
    // the stream.
    for (int pos = 1; pos <= kStreamPositions; ++pos) {
        switch (st.code(pos)) {
        case kRedWord:
            show(st.redWord, Colour::Red);
            s_ += QLatin1Char(',') + st.redWord;
            break;
        case kWater:
            show(QStringLiteral("water"), Colour::Black);
            break;
        case kDistractor:
            show(distractor(), Colour::Black);
            break;
        default:
            p_.wait(kNothingNewMs);
            break;
        }
    }
    for (int k = 0; k < kTrailing; ++k)
        show(distractor(), Colour::Black);
    // Codes 10 to 13 are never shown, only copied to the line after the red word fields.
    for (int n = 10; n <= kCodes; ++n)
        s_ += QLatin1Char(',') + QString::number(st.code(n));
    // Blanks the display before the questions appear.
    p_.showWord(QString(), Colour::Black);
    // Advanced before any answer, so the checkpoint taken after the water answer already names the
    // next stream.
    ++trial_;
    // Code 12 picks the questions: 1 asks threat then water, 2 goes straight to water.
    zuyn_ = st.code(kQuestionCode);
    if (zuyn_ == 2) {
        state_ = State::Water;
        p_.askWater(true);
    } else {
        state_ = State::Threat;
        p_.askThreat(true);
    }
}

bool Engine::answerThreat(int index) {
    if (state_ != State::Threat) return false;
    s_ += QLatin1Char(',') + QString::number(index);
    p_.askThreat(false);
    state_ = State::Water;
    p_.askWater(true);
    return true;
}

bool Engine::answerWater(int index) {
    if (state_ != State::Water) return false;
    // When only the water question was asked, -9 fills the threat answer's field, so the answer
    // fields line up across streams.
    if (zuyn_ == 2) s_ += QLatin1Char(',') + QString::number(kMissingAnswer);
    s_ += QLatin1Char(',') + QString::number(index);
    // The line is complete only here; a threat answer on its own is never sent.
    p_.trialLine(s_);
    p_.checkpoint(*this); // the answered stream is stored before "Press when ready"
    p_.askWater(false);
    zuyn_ = 0;
    state_ = State::Ready;
    p_.showReady(true);
    return true;
}

} // namespace vesk::blink
