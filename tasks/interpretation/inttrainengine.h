#pragma once
// Sentence agree/disagree task: a fixation cross, a first text, a second text
// replacing it, then a question answered on the keyboard (agree: left arrow or
// keypad 1; disagree: right arrow or keypad 3; F1/F2 are logged only). The space
// bar steps from the texts to the question. Feedback in a box with a caption,
// one trial line per answer, accuracy and mean reaction time at the end.
// No widget: the form draws what the presenter asks and forwards keys.
#include "tasks/kit/responseclock.h"
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskdefinition.h"
#include "tasks/kit/taskpresenter.h"
#include "tasks/kit/trialline.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QtCore/qnamespace.h>
#include <cstdint>
#include <optional>
#include <vector>

namespace vesk::inttrain {

constexpr int kBeforeTrialMs = 500;
constexpr int kBeforeAnswerMs = 1000; // with `stypes` 0 the answers open this long after the second text
constexpr int kSwaps = 1200;
constexpr int kMaxLines = 601; // the order holds 602 entries

constexpr int kMarkerFixation = 1;
constexpr int kMarkerFirst = 2;
constexpr int kMarkerSecond = 3;

// Answer codes as the trial line records them.
constexpr int kAgree = 1;
constexpr int kDisagree = 3;
constexpr int kF1 = 16;
constexpr int kF2 = 17;

// Fields of a trial line of the list.
enum Field { St = 0, Sb = 1, Sfoe = 2, Sstop = 3, Sftype = 4, Ssoa = 5, FeedbackText = 6 };

inline const QString kHintAnswerNotSpace =
    QStringLiteral("Press 1 (agree) or 3(disagree) instead of the space bar");
inline const QString kHintSpaceNotAnswer = QStringLiteral("Press space bar instead of 1 or 3");
inline const QString kHintAnswer = QStringLiteral("Press 1 (agree) or 3 (disagree) to continue");
inline const QString kHintSpace = QStringLiteral("Press space bar to continue");

// The definition checked at Start, its list taken from `column` ("trials" or,
// for idiographic runs, the participant's "imp" put into the definition).
kit::TaskSpec spec(const QString &column = QStringLiteral("trials"));
// The participant's sentences as "Save" checks them: the list rules alone.
kit::TaskSpec sentenceSpec();

// Where a question is shown: the box that replaces the second text (`Edit3`) or
// the one beside the first text (`question`).
enum class QuestionBox { Edit3, Question };

class Presenter : public kit::TaskPresenter {
  public:
    virtual void showCross(bool on) = 0;
    virtual void showFirst(const QString &text) = 0; // "" hides the first display
    virtual void showSecond(const QString &text) = 0;
    virtual void showQuestion(QuestionBox box, const QString &text) = 0; // "" hides that box
    virtual void showHint(const QString &text) = 0;                      // "" hides the hint
    virtual void lastLine(const QString &line) = 0;
    // An OK box with a caption; the task goes on when it is confirmed.
    virtual void feedback(const QString &caption, const QString &text) = 0;
    // The run's results for the hub: accuracy in percent and mean reaction time, as shown.
    virtual void results(const QString &accuracy, const QString &meanRt) = 0;
};

// A key as the task reads it.
enum class KeyKind { Space, Answer, Other };
struct TaskKeyCode {
    KeyKind kind = KeyKind::Other;
    int code = 0; // answer code for KeyKind::Answer
};
TaskKeyCode classify(const kit::KeyPress &key);

// A fixed-point text with `decimals` decimals after rounding to `precision`
// significant digits; exponent form when the integer part has more digits.
QString fixedText(double value, int precision, int decimals);

// The feedback box of an answer, if any.
struct Feedback {
    QString caption, text;
    bool match = false;
};
std::optional<Feedback> feedbackFor(int sstop, int answer, int whatisit, const QString &trialText);

// Positions of the form's controls, laid out from the form's width and moved
// inside the form where that would put them (partly) off it.
struct Sizes {
    QSize memo, start, cross, display, question;
};
struct Layout {
    QPoint memo, start, cross, display, question;
};
Layout layoutFor(QSize form, const Sizes &sizes);

struct Options {
    int doubleS = 0, leaveon = 0, stypes = 0, whatisit = 0, fixD = 0, randomize = 0;
    static Options from(const kit::Checked &definition);
};

class Engine : public kit::Resumable {
  public:
    Engine(Presenter &presenter, kit::Stamp stamp) : p_(presenter), stamp_(std::move(stamp)) {}
    // What a run continued after a crash goes on from: the order, the position and the tallies.
    void resumeState(kit::StateArchive &a) override;
    // Starts a run over a checked definition: counter reset, the order, the first trial.
    void start(const kit::Checked &definition);
    // A key of the form. False when the task did nothing with it.
    bool key(const kit::KeyPress &key);
    // The form was left mid-run: nothing more happens.
    void stop() { running_ = false; }

    int pi() const { return pi_; }
    bool running() const { return running_; }
    bool answerOpen() const { return whichone_; }
    const std::vector<int16_t> &order() const { return ra_; }
    double accuracy() const { return accu_; }
    double meanRt() const { return meanrt_; }

  private:
    const kit::CheckedLine &line() const;
    QString firstText() const;
    QString secondText() const;
    QString questionText() const;
    void present(bool first);
    void openAnswers();
    void space();
    void answer(int code, double rt);
    void record(int code, double rt, const QString &when);
    void next();
    void finish();

    Presenter &p_;
    kit::Stamp stamp_;
    Options o_;
    std::vector<kit::CheckedLine> lines_;
    std::vector<int16_t> ra_;
    int pi_ = 0;
    bool primeOrProbe_ = true; // false while the space bar first brings the second text
    bool whichone_ = false;    // the answer keys are open
    bool running_ = false;
    double accu_ = 0, meanrt_ = 0;
    kit::ResponseClock clock_;
};

} // namespace vesk::inttrain
