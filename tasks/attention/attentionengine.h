#pragma once
// The adaptive attention-training game: trial order, presentation, scoring, the
// moving accuracy window, running statistics, bias measures, levels, points,
// messages, simulated participants and the end of the game. It knows no widget:
// the form forwards presses, keys and timer ticks and draws what the presenter
// calls ask for.
#include "tasks/attention/attentiondefinition.h"
#include "tasks/attention/attentionpresenter.h"
#include "tasks/attention/attentionscoring.h"
#include "tasks/attention/gamerecord.h"
#include "tasks/attention/triallayout.h"
#include "tasks/attention/wordset.h"
#include "tasks/kit/resumestate.h"

#include <QColor>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vesk::attention {

// A simulated participant of a game without a trial length answers this long (at
// least) after the probe, at its mean reaction time.
constexpr int kMinSimulatedAnswerMs = 1;

// Response codes of the trial lines.
enum Response { NoAnswer = 0, Left = 1, Right = 2, TimedOut = 9, SimulatedLeft = 91, SimulatedRight = 92 };

// Keys the engine reacts to.
enum class Key { Space, LeftArrow, RightArrow, Comma, Slash, Numpad1, Numpad7, Other };

// The game's state, readable by the form for its labels and by tests.
struct GameState {
    int pi = 0, numtrials = 0, ntot = 0;
    std::vector<int16_t> order;
    int level = 0, levelchange = 0, tottrials = 0, totcorrect = 0, totpoints = 0;
    double accuracy = 0;
    std::array<int, 101> window{};
    double winaccu = 0;     // accuracy over the window
    double winaccurate = 0; // target accuracy
    int mythreshold = 0, SOA = 500, fixtime = 0;
    double jittertime = 0;
    int corrresp = 0, oldcorresp = 0;
    int flanker = 9;
    double rt = 0;        // reaction time of the last scored trial
    int response = 0;     // response code of the last scored trial
    bool inRange = false; // whether the last trial entered the statistics
    int64_t start = 0;    // counter reading when the clock started
    RunningStat overall, congruent, incongruent;
    int goodpi = 0, goodntot = 0;
    int piflanker_CF = 0, piflanker_IF = 0, ntotflanker_CF = 0, ntotflanker_IF = 0;
    ValenceTables words, congruentTables, incongruentTables;
    BiasMeasures bias;
    double oldposbias = -999, oldnegbias = -999, oldnubias = -999, oldtotbias = -999, oldcolorbias = -999;
    double oldneginvrt = 9999, oldposvart = 9999;
    QColor gcolor = QColor(0, 255, 0), rcolor = QColor(255, 0, 0);
    int myshadechange = 0;
    double smoothrt = 0;
    std::array<double, 11> kernel{}; // entries 1 ... 10
    int kerneli = 1;
    int biasreset = 0;
    int eofglobal = 0;
    bool breakMode = true;
    bool savedgame = false;
    bool playing = false;
    double fmriconst = 0, runningtime = 0, lasttottime = 0, framewidth = 0;
    int sdCutoffIndex = 2;  // "SDs to remove": 2, 3, 4, 5, 6
    int smoothingIndex = 4; // "Windows to use for smoothing": 5, 10, 20, 50, All
    QStringList fields;     // the current trial line's fields
    TrialDisplay display;   // the current trial's layout
};

class AttentionEngine : public kit::Resumable {
  public:
    AttentionEngine(AttentionPresenter &presenter, ParticipantContext context);

    // Everything the next trial needs: the checked list and its order, the
    // position, level, threshold, shade, the accuracy window, the running
    // statistics and tables, the bias measures, points and the options in force.
    void resumeState(kit::StateArchive &a) override;
    // A scanner-paced game (framewidth) cannot go on: its scan has ended with it.
    QString cannotResume() const override;

    // The definition of the next game (read when the hub launches the form).
    void setDefinition(const AttentionDefinition &definition);
    const AttentionDefinition &definition() const { return def_; }

    WordSet words;
    TrainingOptions options;
    BiasType biasType = BiasType::Neu;
    QStringList list; // the generated (or saved) trial list

    // "Done": prepares the options and generates the list from the words; leaves
    // break mode.
    void generateList();

    // "New Game". Returns the message to show when nothing started: an empty list, or
    // a trial line the game cannot use (naming the definition, line and field).
    QString startGame();
    // "New Game" on a run continued after a crash: goes on from the state stored with
    // its last trial, or starts a new game when that state did not read back.
    QString continueGame();

    // Presses and ticks. Buttons: 1 left, 2 right, anything else a wrong answer.
    void mouseDown(int button);
    void timerFired();
    // Returns true when the key was used.
    bool keyDown(Key key);

    // Restores a saved game, regenerates the list and starts it.
    QString loadGame(const SavedGame &game);
    // The saved-games row of the current state.
    SavedGame savedGame() const;

    // The game file record of the current state.
    GameFile gameFile() const;
    // Takes over an imported game and starts it. A game of another participant is
    // refused with "This game does not belong to your code" unless `anyParticipant`
    // (developer mode).
    QString importGame(const GameFile &game, bool anyParticipant = false);

    // The form was closed mid-game: saves when something was played, hands over.
    void close();

    // Developer level jump, applied at the next scored trial.
    void jumpToLevel(int level) { pendingLevel_ = level; }
    // A researcher's choice of the next trial index (kept within the list).
    void setNextTrial(int index) { s_.pi = std::clamp(index, 0, std::max(0, s_.numtrials - 1)); }
    // "SDs to remove": 2 ... 6.
    void setSdCutoff(int sds) { s_.sdCutoffIndex = std::clamp(sds, 2, 6) - 2; }

    const GameState &state() const { return s_; }
    GameState &mutableState() { return s_; }
    const ParticipantContext &context() const { return ctx_; }

    // The trial line of the trial just scored (as appended to the run record).
    QString trialLine() const;

  private:
    bool checkpoint() { return p_.checkpoint(*this); }
    void presentNext();
    void goOnFromRestored();
    void presentFromCue();
    void prepareTrial(int line);
    void score(bool fromTimer, int button);
    void simulate();
    void updateStatistics();
    void levelRules();
    void levelUp();
    void milestone(int newLevel);
    void pointsFeedback();
    bool recalibrate();
    void finishGame();
    void sendMarker(const QString &text, int labJack);
    // Stops the trial timer for a message box.
    void pause(const PlayerMessage &m);
    int cueOffset() const { return options.uninformativeCue ? 6 : 0; }
    int simulatedAnswerMs() const { return std::max(kMinSimulatedAnswerMs, def_.sim.meanRt); }
    int sdCutoff() const { return 2 + s_.sdCutoffIndex; }

    AttentionPresenter &p_;
    ParticipantContext ctx_;
    AttentionDefinition def_;
    GameState s_;
    std::vector<QStringList> trials_; // the checked, split trial list of the game
    int pendingLevel_ = 0;
    bool recalibrating_ = false; // a recalibration restarts the game: not a point between runs
};

} // namespace vesk::attention
