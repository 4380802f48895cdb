#pragma once
// Idiographic word rating: the word list, the paged rating of each word on the
// scale -3 ... +3, the rating log, the selection of threat and neutral words
// from the ratings and the split into word-reading and lexical-decision lists.
// No widget: the form shows the pages and forwards the participant's choices.
#include "tasks/kit/taskdefinition.h"
#include "tasks/kit/trialline.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vesk::wordrating {

constexpr int kWordsPerPage = 15;
constexpr int kMaxWords = 600;
constexpr int kSwaps = 1200;
constexpr int kScaleSize = 7;   // -3 ... +3 as item indexes 0 ... 6
constexpr int kUnrated = -9;    // stored index of a word never rated
constexpr int kMatchedGap = 48; // matched neutral word: this many list lines on

// The definition as the rating checks it at Start.
const kit::TaskSpec &spec();

enum class WordClass { Threat, Neutral, Other };

struct Word {
    QString line; // the whole list line
    QString text; // before the first comma
    int cls = 0;  // the number after it
    WordClass kind() const;
};

std::vector<Word> wordsOf(const kit::Checked &definition);

// One participant's rating of a list: the presentation order, one stored index
// per list line, and the page in progress.
class Session {
  public:
    // randomize 1: 1,200 swaps of two random positions; other values: list order.
    Session(std::vector<Word> words, int randomize, kit::Stamp stamp);

    int pageCount() const; // ceil(n / 15); a full last page adds no empty one
    int page() const { return pi_; }
    bool done() const { return pi_ >= pageCount(); }
    // List positions (presentation slots) of the current page: at most 15, all below n.
    int firstSlot() const { return pi_ * kWordsPerPage; }
    int slotsOnPage() const;

    // "Next": false (nothing stored) when a row of the page is unanswered.
    // indexes: one per shown row, 0 ... 6, or -1 for unanswered.
    bool next(const std::vector<int> &indexes);
    // "Back": stores the answered rows of the page and goes back one page; false
    // when already before the first page (the instructions are shown).
    bool back(const std::vector<int> &indexes);
    // The stored index of a row on the current page (kUnrated when none).
    int storedOnPage(int row) const;
    // The shown text of a row of the current page: its position k, ") " and the word.
    QString rowText(int row) const;

    // One line per list line in presentation order: number, list line number,
    // sid, sida, session, date and time, version, the list line, the rating
    // (-3 ... +3; -12 when unrated).
    QStringList log(const QString &when) const;

    const std::vector<Word> &words() const { return words_; }
    const std::vector<int> &order() const { return order_; }
    const std::vector<int> &ratings() const { return rating_; }
    // For a restored or imported session (tests, the experimenter's tools).
    void setRating(int listLine, int index);

  private:
    void store(const std::vector<int> &indexes);
    std::vector<Word> words_;
    std::vector<int> order_;
    std::vector<int> rating_;
    kit::Stamp stamp_;
    int pi_ = 0;
};

// "Select words". threatAtLeast: 0 ... 3 for "-3" ... "0"; neutralAtMost: 3 ... 6
// for "0" ... "3". Matched mode: each threat word (class 1) of a qualifying
// rating takes the word 48 list lines on as its neutral partner; a partner past
// the list's end drops the pair (counted in `unmatched`).
struct Selection {
    QStringList threat, neutral;
    int unmatched = 0;
};
Selection selectWords(const Session &s, int threatAtLeast, int neutralAtMost, bool matched);

// "LDT-WR Split": the rated lines of each rating value dealt alternately to the
// word-reading list (first) and the lexical-decision list, as "line,rating".
struct Split {
    QStringList wordReading, lexicalDecision;
};
Split splitForReadingAndDecision(const Session &s);

} // namespace vesk::wordrating
