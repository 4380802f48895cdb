#pragma once
// Sentence interpretation training: an ambiguous sentence with one or two
// candidate words, then a question answered with the left (yes / left word) or
// the right (no / right word) button. Answers are classed, counted and timed;
// training programmes give feedback, points and levels. No widget: the form draws
// what the presenter asks and forwards presses.
#include "tasks/interpretation/crtgame.h"
#include "tasks/kit/responseclock.h"
#include "tasks/kit/resumestate.h"
#include "tasks/kit/taskdefinition.h"
#include "tasks/kit/taskpresenter.h"
#include "tasks/kit/trialline.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace vesk::crt {

// Timing, ms.
constexpr int kStartPauseMs = 500;   // before the first fixation of a run
constexpr int kTrialCycleMs = 2500;  // answer to next sentence, less the RT and the fixation
constexpr int kFixationBaseMs = 400; // later fixations: base + Random(jitter)
constexpr int kFixationJitterMs = 1200;
constexpr int kMarkerLeadMs = 100;   // taken from the fixation when markers are on
constexpr int kAfterWordMs = 50;     // sentence-first mode, trials after the first
constexpr int kFeedbackPauseMs = 10; // after answer-dependent feedback
constexpr int kLongestRtMs = 9999;   // slower answers are recorded as kCappedRtMs
constexpr int kCappedRtMs = 10000;
constexpr int kNoRangeLevel = 10; // from this level on no RT counts as in range
constexpr int kSwaps = 1200;
constexpr int kMaxPositions = 2001;

// Points.
constexpr int kDesiredPoints = 3;
constexpr int kUndesiredPoints = -1;

// Marker codes.
constexpr int kFixationMarker = 1;
constexpr int kFixationMarkerU3 = 2;
constexpr int kThreatWordMarker = 11;
constexpr int kBenignWordMarker = 12;
constexpr int kThirdWordMarker = 13;
constexpr int kAnswerMarkerBase = 13; // answer class 1..4 -> 14..17
constexpr int kUndesiredMarker = 18;
constexpr int kDesiredMarker = 19;
constexpr int kOneWordYesMarker = 19;
constexpr int kOneWordNoMarker = 20;
constexpr int kRandomFeedbackMarker = 21;
constexpr int kQuestionMarkerBase = 21; // + question index
constexpr int kEegLabJack = 3;

// Presentation modes (definition `whatisit`).
constexpr int kWordFirst = 1;
constexpr int kSentenceFirst = 2;
constexpr int kTwoWordsFirst = 4;
constexpr int kSentenceThenTwoWords = 5;
constexpr int kFirstTwoWordMode = 3; // below: yes/no questions

// Feedback texts (`Leaveon` 0 and 1).
inline const char *const kIncorrectText = "you are incorrect";
inline const char *const kTryAgainText = "Try again next time";
inline const char *const kCorrectText = "you are correct";
inline const char *const kMinusText = "-1";
inline const char *const kPlusText = "+3";
inline const char *const kBreakText = "Please take a break, press okay when ready to continue";

enum class Regime { None, AnswerDependent, RandomFeedback };
Regime regimeFor(int programme);

// One row of the sentence table; `position` counts from 1 in table order.
struct Sentence {
    int position = 0;
    QString id, stype;
    int stypen = 0;
    QString set, ambig, opt1, opt2, opt3, opt4, opt5;
    QStringList questions; // QUES1 ... QUES8
    int soa = 0;
    QString option(int n) const; // OPT1 ... OPT5, "" for anything else
};

// The sentence-onset marker of a category number.
int sentenceMarker(int stypen);
// The single word of the one-word mode: which option (0 none) and its marker.
struct SetWord {
    int option = 0;
    int marker = 0;
};
SetWord setWord(const QString &set);
// True when "yes" to the set's word is the rejecting answer (third words).
bool setWordIsThird(const QString &set);

enum class Choices { Two = 0, Three = 1, One = 2 }; // the radio group's order

// The settings of the form's radio groups.
struct Settings {
    int question = 0;          // 0 ... 7
    bool mostAndLeast = false; // combination
    bool audio = false;
    Choices choices = Choices::Two;
    bool randomize = true;
    bool tryAgain = false; // feedback text "Try again next time" instead of "you are incorrect"
    bool useSoa = false;
    bool test = false; // the disabled "Test" setting
};

// The question button's caption for a sentence.
QString questionCaption(const Sentence &s, int question, bool mostAndLeast, int quesrand);

// The definition columns the task reads, checked at Start.
const kit::TaskSpec &spec();

struct Params {
    QString name;
    int whatisit = 0, primeD = 0, maskD = 0, ptTISI = 0, fixt = 0, randomize = 0;
    int breakEvery = 0, leaveon = 0, minRT = 0, maxRT = 0, alevelchange = 0, eeg = 0;
    QString alevelchangeText; // as entered, for the trial line
    int programme = 0;
    static Params from(const kit::Checked &definition, int programme);
};

// The selection and training range built from the scenario numbers.
struct Selection {
    std::vector<int> positions; // sorted ascending
    int pre = 0, train = 0, post = 0;
    QString entries; // every entry in the order given, joined by ","
    QString error;   // a non-integer entry; the entries before it are kept
    bool contains(int position) const;
};
Selection buildSelection(const QStringList &scenarioLines);
// begintrain / endtrain for a number of choices; one choice keeps `begin`/`end`.
void trainingRange(const Selection &s, Choices choices, int &begin, int &end);

// The trial counts and flags the presenter shows after each answer.
struct TrialShown {
    int trial = 0; // npir + 1
    double rt = 0;
    int respcorr = 0;
    const Sentence *sentence = nullptr;
};

class Presenter : public kit::TaskPresenter {
  public:
    enum class Place { Left, Right }; // Label1 (sentence, left word, feedback), Label2
    enum class Tone { Plain, Desired, Undesired };
    virtual void showFixation(bool on) = 0;
    virtual void showText(Place place, const QString &text, Tone tone) = 0; // "" clears
    virtual void showQuestion(bool on) = 0;
    virtual void setQuestionCaption(const QString &caption) = 0;
    // The sentence's recording in audio mode.
    virtual void playRecording(const QString &id) = 0;
    virtual void showScores(const Game &game, const TrialShown &trial) = 0;
};

// A fingerprint of the sentences a run presents: a continued run must present the same.
QByteArray sentencesFingerprint(const std::vector<Sentence> &sentences);

class Engine : public kit::Resumable {
  public:
    explicit Engine(Presenter &presenter) : p_(presenter) {}
    // What a run continued after a crash goes on from: the order, the positions and
    // the words drawn, the settings and selection it was started with, and the
    // whole game as it stood (the level, points and statistics it carried in from
    // a loaded game included), so a continued run ignores what the form loaded.
    void resumeState(kit::StateArchive &a) override;

    enum class Start { Started, NoSentences, NothingSelected };
    // Starts a run and presents its first trial. `continueGame`: statistics, level
    // and points carry on (a loaded game); otherwise they start from 0.
    // Nothing is presented unless the result is Started.
    Start start(const Params &params, const Settings &settings, std::vector<Sentence> sentences,
                const Selection &selection, int begintrain, int endtrain, bool continueGame,
                const kit::Stamp &stamp);
    // Checks that a run could start: the table has sentences and one is selected.
    static Start canStart(const std::vector<Sentence> &sentences, const Selection &selection);
    // A press of the question button (or key "1"/"2"). False when ignored.
    bool answer(kit::MouseButton button);
    // The form was left mid-run: no further answer is taken.
    void stop() {
        running_ = false;
        clock_.stop();
    }

    Game &game() { return game_; }
    const Game &game() const { return game_; }
    bool running() const { return running_; }
    int npi() const { return npi_; }
    int npir() const { return npir_; }
    int whichround() const { return whichround_; }
    int resprand() const { return resprand_; }
    const std::vector<int16_t> &order() const { return ra_; }
    // Sentence position shown at an order position.
    int positionAt(int orderPosition) const;

  private:
    const Sentence &current() const;
    bool seekSelected();
    bool nextPosition();
    void drawWord();
    void present();
    void presentWords();
    void nextTrial(double rt);
    void firstFixation();
    void laterFixation(double rt);
    int scoreClass(int button) const;
    void record(int answerClass, double rt);
    bool feedback(int button, bool desired);
    void adaptLevel(bool feedbackShown);
    QString trialLine(int button, int answerClass, double rt, bool feedbackShown) const;
    int fixationMarker() const { return params_.eeg == kEegLabJack ? kFixationMarkerU3 : kFixationMarker; }

    Presenter &p_;
    Params params_;
    Settings settings_;
    kit::Stamp stamp_;
    std::vector<Sentence> sentences_;
    Selection selection_;
    Game game_;
    std::vector<int16_t> ra_;      // order position -> sentence position
    std::vector<int16_t> raTrack_; // order position -> word at the next showing, -9 none
    int npi_ = 0, npir_ = 0, whichround_ = 1;
    int resprand_ = 0, resprand2_ = 0, quesrand_ = 0;
    int respcorr_ = 0, oldrespcorr_ = 0;
    double lastRt_ = 0;         // the last answer's reaction time, ms
    QString caption_;           // the question button's caption for the run
    QByteArray sentencesPrint_; // sentencesFingerprint() of the run's sentences
    int rnum1_ = 0;             // the last later fixation, ms
    double jitterMs_ = 0;       // the run's first fixation, ms
    bool rtinrange_ = false;
    int begintrain_ = 0, endtrain_ = 0;
    bool running_ = false;
    kit::ResponseClock clock_;
};

} // namespace vesk::crt
