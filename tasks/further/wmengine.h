#pragma once
// Complex-span working memory: memory items shown one at a time, each followed by
// a processing item (a sentence or an equation judged Yes or No), then recall of
// the memory items in the order shown. No widget: the form draws what the
// presenter asks and forwards answers and recall clicks.
#include "tasks/kit/responseclock.h"
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskdefinition.h"
#include "tasks/kit/taskpresenter.h"
#include "tasks/kit/trialline.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vesk::wm {

constexpr int kFixationMs = 1000;
constexpr int kTrialSwaps = 1200;
constexpr int kOrderSwaps = 50; // swaps of the presentation permutation
constexpr int kSlots = 12;      // memory items, recall buttons and processing slots
constexpr int kPoolDraw = 66;   // draws come from the first lines of a pool
constexpr int kBlank = -9;      // "Space" in the recall sequence
constexpr int kBeepIntervalMs = 1000;
constexpr int kBeepTicks = 150; // the tick after this many plays the last beep
constexpr int kFirstItemField = 3;
constexpr int kSpanField = 2;

// Where the processing items come from (`stypes`).
enum class Source { Sentences = 0, Equations = 1, Participant = 2 };

// One processing item: the text before the line's last comma and its flag
// (true: the right answer is Yes).
struct ProcessingItem {
    QString text;
    bool yes = false;
};

// A pool parsed from lines "text,flag" (flag 0 or 1). Blank lines are skipped; a
// line without a flag fails with a message naming the pool and the line.
struct Pool {
    std::vector<ProcessingItem> items;
    QString error;
    bool ok() const { return error.isEmpty(); }
};
Pool parsePool(const QString &text, const QString &poolName);
// The built-in pools: 79 plain sentences, 76 equations.
const QStringList &sentencePool();
const QStringList &equationPool();

// The definition as the task checks it at Start.
const kit::TaskSpec &spec();

enum class Answer { Yes, No, Other };

class Presenter : public kit::TaskPresenter {
  public:
    virtual void showFixation(bool on) = 0;
    virtual void showItem(const QString &text) = 0; // "" hides the item label
    virtual void showAnswer(bool on) = 0;
    virtual void showScore(const QString &text) = 0;
    // The recall screen with the twelve captions, or hidden (boxes emptied).
    virtual void showRecall(bool on, const QStringList &captions) = 0;
    virtual void setBox(int button, const QString &text) = 0; // button 1 ... 12
};

enum class Phase { Idle, Processing, Recall };

class Engine : public kit::Resumable {
  public:
    Engine(Presenter &presenter, kit::Stamp stamp) : p_(presenter), stamp_(std::move(stamp)) {}
    // Starts the run: the trial order, then the first trial. `pool` must not be empty.
    void start(const kit::Checked &definition, std::vector<ProcessingItem> pool);
    // What a run continued after a crash goes on from: the order, the next trial
    // and the processing items it draws from (a participant's own pool may have
    // been edited since).
    void resumeState(kit::StateArchive &a) override;
    // An answer to the processing item; false when ignored (no item waiting, under the floor).
    bool answer(Answer a);
    // Recall: a button 1 ... 12, a blank, the last entry removed, the end of recall.
    bool recall(int button);
    bool blank();
    bool clear();
    bool done();

    Phase phase() const { return phase_; }
    int trialIndex() const { return ti_; }
    const std::vector<int16_t> &order() const { return order_; }
    const std::array<int, kSlots> &presentation() const { return presentation_; }
    const std::vector<int> &recallSequence() const { return recall_; }
    const std::vector<ProcessingItem> &pool() const { return pool_; }

  private:
    void beginTrial();
    void showMemoryItem(int index);
    void showProcessingItem();
    void endProcessing();
    QString trialLine() const;
    int span() const;
    const kit::CheckedLine &line() const;
    double nowMs() const;

    Presenter &p_;
    kit::Stamp stamp_;
    QString name_;
    int primeMs_ = 0;
    std::vector<kit::CheckedLine> lines_;
    std::vector<ProcessingItem> pool_;
    std::vector<int16_t> order_;
    int ti_ = 0;
    Phase phase_ = Phase::Idle;
    std::array<int, kSlots> presentation_{};
    std::vector<int> recall_;
    std::array<int, kSlots> rts_{};
    std::array<int, kSlots> correct_{};
    int answered_ = 0, right_ = 0, wrong_ = 0;
    ProcessingItem item_;
    double trialStartMs_ = 0, lastResponseMs_ = 0;
    kit::ResponseClock clock_;
};

// The paced beeps: a tick every second plays the sound; the tick that finds
// kBeepTicks counted plays the last one and ends the sequence. Each start
// counts from 0 again.
class BeepSequence {
  public:
    void start() { count_ = 0, running_ = true; }
    struct Tick {
        bool play = false;
        bool last = false;
    };
    Tick tick();
    bool running() const { return running_; }
    int count() const { return count_; }

  private:
    int count_ = 0;
    bool running_ = false;
};

} // namespace vesk::wm
