/*
 * Holds one participant's paged rating of a word list and derives the experimenter's lists from
 * it. wordsOf turns the checked definition into Words. Session fixes a presentation order, keeps
 * one stored index per list line and moves a page index as the form calls next and back.
 * selectWords and splitForReadingAndDecision then read the Session in presentation order.
 */
#include "tasks/questionnaires/wordrating.h"

#include "app/rng.h"
#include "tasks/trialorder.h"

#include <algorithm>
#include <array>

namespace vesk::wordrating {

const kit::TaskSpec &spec() {
    static const kit::TaskSpec s{
        .columns = {{"randomize", kit::Integer, -kit::kNoLimit, kit::kNoLimit, {}, QStringLiteral("0")},
                    {"whatisit", kit::Integer, -kit::kNoLimit, kit::kNoLimit, {}, QStringLiteral("1")},
                    {"EEG", kit::Integer, -kit::kNoLimit, kit::kNoLimit, {}, QStringLiteral("0")}},
        .trials = kit::TrialRules{.minFields = 2, .maxLines = kMaxWords, .fields = {{1, kit::Integer}}}};
    return s;
}

WordClass Word::kind() const {
    if (cls == 1 || cls == 11) return WordClass::Threat;
    if (cls == 2 || cls == 30) return WordClass::Neutral;
    return WordClass::Other;
}

std::vector<Word> wordsOf(const kit::Checked &definition) {
    std::vector<Word> out;
    out.reserve(definition.lines.size());
    for (const kit::CheckedLine &l : definition.lines)
        out.push_back({l.joined(), l.text(0), l.integer(1)});
    return out;
}

Session::Session(std::vector<Word> words, int randomize, kit::Stamp stamp)
    : words_(std::move(words)), stamp_(std::move(stamp)) {
    const int n = static_cast<int>(words_.size());
    // Only a full shuffle (1) reorders the rating; block sizes keep list order.
    if (randomize == 1) Randomize();
    const std::vector<int16_t> order = trialOrder(randomize == 1 ? 1 : 0, n, kSwaps);
    // Drops trialOrder's extra last entry, so order_ holds exactly one slot per list line; every
    // line starts unrated.
    order_.assign(order.begin(), order.begin() + n);
    rating_.assign(static_cast<size_t>(n), kUnrated);
}

int Session::pageCount() const {
    // Example: 31 words give (31 + 14) / 15 = 3 pages, and 30 words give 2.
    return (static_cast<int>(words_.size()) + kWordsPerPage - 1) / kWordsPerPage;
}

int Session::slotsOnPage() const {
    if (done() || pi_ < 0) return 0;
    // On the last page of 31 words, firstSlot is 30, and min(15, 1) leaves one row.
    return std::min(kWordsPerPage, static_cast<int>(words_.size()) - firstSlot());
}

int Session::storedOnPage(int row) const {
    if (row < 0 || row >= slotsOnPage()) return kUnrated;
    // Maps row to slot, then slot to list line, because ratings are kept by list line, not by
    // slot.
    return rating_[static_cast<size_t>(order_[static_cast<size_t>(firstSlot() + row)])];
}

QString Session::rowText(int row) const {
    if (row < 0 || row >= slotsOnPage()) return {};
    const int k = firstSlot() + row;
    // k is the slot counted from 0, so the first row of page two reads "15) ...".
    return QStringLiteral("%1) %2").arg(k).arg(
        words_[static_cast<size_t>(order_[static_cast<size_t>(k)])].text);
}

void Session::store(const std::vector<int> &indexes) {
    const int rows = std::min(slotsOnPage(), static_cast<int>(indexes.size()));
    for (int r = 0; r < rows; ++r) {
        const int v = indexes[static_cast<size_t>(r)];
        // An unanswered row (-1) keeps whatever was stored before, so going Back never erases an
        // earlier answer.
        if (v >= 0 && v < kScaleSize)
            rating_[static_cast<size_t>(order_[static_cast<size_t>(firstSlot() + r)])] = v;
    }
}

bool Session::next(const std::vector<int> &indexes) {
    if (done()) return false;
    const int rows = slotsOnPage();
    // Every shown row must hold 0 to 6 before anything is stored; on failure the page stays and
    // the ratings are unchanged.
    if (static_cast<int>(indexes.size()) < rows) return false;
    for (int r = 0; r < rows; ++r)
        if (indexes[static_cast<size_t>(r)] < 0 || indexes[static_cast<size_t>(r)] >= kScaleSize)
            return false;
    store(indexes);
    ++pi_;
    return true;
}

bool Session::back(const std::vector<int> &indexes) {
    if (pi_ < 0) return false;
    // From the thanks page nothing is shown to store, so Back returns to the last page. From page
    // 0 it moves to -1 (the instructions) and reports false.
    if (!done()) store(indexes);
    --pi_;
    return pi_ >= 0;
}

void Session::setRating(int listLine, int index) {
    if (listLine >= 0 && listLine < static_cast<int>(rating_.size()) && index >= 0 && index < kScaleSize)
        rating_[static_cast<size_t>(listLine)] = index;
}

QStringList Session::log(const QString &when) const {
    QStringList out;
    for (size_t j = 0; j < order_.size(); ++j) {
        const int line = order_[j];
        const int r = rating_[static_cast<size_t>(line)];
        // The first two columns count from 1. An index of 6 logs +3, and kUnrated logs -12.
        out << QStringList{QString::number(j + 1),
                           QString::number(line + 1),
                           stamp_.sid,
                           stamp_.sida,
                           stamp_.session,
                           when,
                           stamp_.version,
                           words_[static_cast<size_t>(line)].line,
                           QString::number(r - 3)}
                   .join(QLatin1Char(','));
    }
    return out;
}

Selection selectWords(const Session &s, int threatAtLeast, int neutralAtMost, bool matched) {
    Selection out;
    const auto &words = s.words();
    const int n = static_cast<int>(words.size());
    for (int line : s.order()) {
        const Word &w = words[static_cast<size_t>(line)];
        const int r = s.ratings()[static_cast<size_t>(line)];
        if (matched) {
            if (w.cls != 1 || r > threatAtLeast) continue;
            if (line + kMatchedGap >= n) {
                ++out.unmatched;
                continue;
            }
            out.threat << w.text;
            out.neutral << words[static_cast<size_t>(line + kMatchedGap)].text;
        } else if (w.kind() == WordClass::Threat && r <= threatAtLeast) {
            out.threat << w.text;
        } else if (w.kind() == WordClass::Neutral && r >= 0 && r <= neutralAtMost) {
            out.neutral << w.text;
        }
    }
    return out;
}

Split splitForReadingAndDecision(const Session &s) {
    Split out;
    std::array<int, kScaleSize> toggle;
    toggle.fill(1);
    for (int line : s.order()) {
        const int r = s.ratings()[static_cast<size_t>(line)];
        if (r < 0 || r >= kScaleSize) continue;
        const QString text =
            s.words()[static_cast<size_t>(line)].line + QLatin1Char(',') + QString::number(r - 3);
        // Each rating value has its own toggle, starting at 1. Example: three words rated +1, in
        // presentation order, go to word reading, lexical decision and word reading, whatever
        // words with other ratings did.
        int &t = toggle[static_cast<size_t>(r)];
        if (t == 1) {
            out.wordReading << text;
            t = 2;
        } else {
            out.lexicalDecision << text;
            t = 1;
        }
    }
    return out;
}

} // namespace vesk::wordrating
