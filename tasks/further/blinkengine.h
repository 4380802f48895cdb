#pragma once
// Attentional blink: a rapid stream of words in one place (black country names,
// a red target word and the black word "water" at coded positions), then two
// questions: was the red word threat-related or furniture, and did "water"
// appear. One line per stream is built up as the stream runs. No widget: the form
// draws what the presenter asks.
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskdefinition.h"
#include "tasks/kit/taskpresenter.h"
#include "tasks/kit/trialline.h"

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace vesk::blink {

constexpr int kCodes = 13;
constexpr int kStreamPositions = 9; // codes 1 ... 9
constexpr int kQuestionCode = 12;   // 1 both questions, 2 only the "water" question
constexpr int kMinLeading = 8;      // leading distractors: 8 ... 14
constexpr int kMaxLeading = 14;
constexpr int kTrailing = 8;
constexpr int kNothingNewMs = 1; // code 0: the word before stays this much longer
constexpr int kSwaps = 601;
constexpr int kMissingAnswer = -9;

// Stream items by code.
constexpr int kNothing = 0;
constexpr int kRedWord = 1;
constexpr int kWater = 2;
constexpr int kDistractor = 3;

enum class Colour { Black, Red };

// The distractors in list order ("sweden" twice, so drawn twice as often).
const QStringList &distractors();

// One stream of the list: the thirteen codes and the red word.
struct Stream {
    std::array<int, kCodes> codes{}; // codes[0] is code 1
    QString redWord;
    int code(int n) const { return codes[static_cast<size_t>(n - 1)]; }
};

// Reads a line: code n is the character at position 2n - 1 (from 1), the red word
// the rest from position 27. Nothing when a code is not a digit or outside its
// values; `badCode` then names it.
std::optional<Stream> parseStream(const QString &line, int *badCode = nullptr);

// The definition as the task checks it at Start; streams are checked by parseStream.
const kit::TaskSpec &spec();
struct Streams {
    QString message; // empty when every line is a valid stream
    std::vector<Stream> streams;
};
Streams checkStreams(const kit::Checked &definition);

class Presenter : public kit::TaskPresenter {
  public:
    virtual void showWord(const QString &text, Colour colour) = 0; // "" blanks it
    virtual void showFixation(bool on) = 0;
    virtual void showReady(bool on) = 0; // "Press when ready"
    virtual void askThreat(bool on) = 0;
    virtual void askWater(bool on) = 0;
};

class Engine : public kit::Resumable {
  public:
    enum class State { Idle, Ready, Threat, Water, Done };

    Engine(Presenter &presenter, kit::Stamp stamp) : p_(presenter), stamp_(std::move(stamp)) {}
    void start(const kit::Checked &definition, std::vector<Stream> streams);
    // What a run continued after a crash goes on from: the order and the next stream.
    void resumeState(kit::StateArchive &a) override;
    // "Press when ready": the next stream, or the end after the last.
    bool ready();
    // A choice in a question; false when that question is not being asked.
    bool answerThreat(int index);
    bool answerWater(int index);

    State state() const { return state_; }
    int trial() const { return trial_; }
    const QString &line() const { return s_; }
    const std::vector<int> &order() const { return ra_; }

  private:
    void stream();
    void show(const QString &word, Colour colour);
    QString distractor() const;

    Presenter &p_;
    kit::Stamp stamp_;
    std::vector<Stream> streams_;
    std::vector<int> ra_;
    int fixMs_ = 0;
    int wordMs_ = 0;
    int trial_ = 1;
    int zuyn_ = 0;
    QString s_;
    State state_ = State::Idle;
};

} // namespace vesk::blink
