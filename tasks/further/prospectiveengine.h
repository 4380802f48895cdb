#pragma once
// Prospective memory: words one at a time; the participant picks each word's
// syllable count, which also brings the next word, and signals the target words
// (threat-related or furniture) by any key or the "Target ?" button. The results
// stay in a list on the form; nothing is stored. No widget.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace vesk::prospective {

constexpr int kSwaps = 6001;
constexpr int kCountItems = 6; // "0" ... "5"

// Lines "WORD,category,number": 104 neutral words (category 0), then 8 targets
// (1 threat-related, 2 furniture).
const QStringList &neutralWords();
const QStringList &targetWords();

class Presenter {
  public:
    virtual ~Presenter() = default;
    virtual void showWord(const QString &text) = 0;
    virtual void addResult(const QString &line) = 0;
    // Every word has been answered.
    virtual void done() = 0;
};

class Engine {
  public:
    explicit Engine(Presenter &presenter) : p_(presenter) {}
    // The working list: the neutral words, then the targets; no word shown yet.
    void setup();
    // Shuffles the order of the working list.
    void start();
    // A count chosen in the list: records the shown word (none before the first
    // choice) and shows the next. False once the list is used up.
    bool choose(int index);
    // A key or "Target ?" while the word is shown.
    void signalTarget() { tcheck_ = 1; }

    const QStringList &working() const { return working_; }
    const std::vector<int16_t> &order() const { return ra_; }
    int shown() const { return i_; }
    int tcheck() const { return tcheck_; }
    bool finished() const { return finished_; }

  private:
    Presenter &p_;
    QStringList working_;
    std::vector<int16_t> ra_;
    int i_ = -1;
    int tcheck_ = 0;
    bool finished_ = false;
    QString st_, sb_, s3_;
};

} // namespace vesk::prospective
