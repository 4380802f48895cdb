#pragma once
// What the attention-training engine asks of the screen, the marker port, the run
// record and the saved games. The form implements it; tests record the calls.
#include "app/kelpounit.h"
#include "tasks/attention/gamerecord.h"
#include "tasks/attention/triallayout.h"

#include <QColor>
#include <QPoint>
#include <QString>
#include <array>

namespace vesk::kit {
class Resumable;
}

namespace vesk::attention {

// Things the engine shows and hides; each change is drawn at once (before any wait).
enum class Stimulus {
    Panel,      // the stimulus panel
    Fixation,   // the cross
    Word,       // the word (or the point feedback written into it)
    Distractor, // "XXXXXX"
    Pictures,   // the two picture cues
    Probe,      // arrow or letter probe, by the trial's probe kind
    Mask,
    CueStars, // the cue stars of the flanker tasks
    Target,   // the flanker task's target row
    ResponseButton,
    Instructions,     // instruction memo and panel
    InformationPanels // current-trial, summary and bias panels
};
const char *stimulusName(Stimulus s);

// One event marker: the text written to a serial or parallel port and the value
// put on a LabJack; `eeg` says which port the definition chose.
struct MarkerCode {
    QString text;
    int labJack = 0;
    bool operator==(const MarkerCode &) const = default;
};

// A message to the participant: an information box in a colour, and what goes into
// the instruction panel (a paragraph, lines of the definition's instructions, or a
// page of the study's instruction folder when online).
struct PlayerMessage {
    enum Kind { Break, BreakMode, AccuracyHint, Milestone, TenLevels, FiveLeft, Recalibration, Feedback };
    Kind kind = Break;
    QString box;
    QColor colour;
    QString paragraph;               // text for the instruction panel (arrow probes), may be empty
    int instFirst = 0, instLast = 0; // 1-based lines of the instructions (letter probes), 0 none
    QString page;                    // web page name, empty for none
};

class AttentionPresenter {
  public:
    virtual ~AttentionPresenter() = default;
    // Panel and element widths for a trial's word and probe text.
    virtual PanelGeometry geometry(const QString &word, const QString &probe) {
        (void)word, (void)probe;
        return {};
    }
    virtual void layoutTrial(const TrialDisplay &display) { (void)display; }
    virtual void show(Stimulus s) { (void)s; }
    virtual void hide(Stimulus s) { (void)s; }
    // Point feedback written at a place (shown until hidden).
    virtual void showFeedback(const QString &text, QPoint at) { (void)text, (void)at; }
    // Flanker tasks: the target text and its vertical offset, the cue stars' offsets.
    virtual void setTarget(const QString &text, int offset) { (void)text, (void)offset; }
    virtual void setCueStars(int firstOffset, int secondOffset, bool both) {
        (void)firstOffset, (void)secondOffset, (void)both;
    }
    virtual void setBackgroundRed(bool red) { (void)red; }
    // Calls that carry data are pure: every presenter says what it does with them.
    // A busy-wait of the presentation (what was changed is on screen first).
    virtual void wait(int ms) = 0;
    virtual void openMarkerPort(int eeg) = 0;
    virtual void sendMarker(const MarkerCode &code) = 0;
    // The trial timer: (re)started with an interval, or stopped.
    virtual void setTrialTimer(bool enabled, int intervalMs) = 0;
    // One data line for the run record (posted at once).
    virtual void appendTrialLine(const QString &line) = 0;
    // A blocking message; returns when the participant has read it.
    virtual void message(const PlayerMessage &m) = 0;
    virtual void setBreakMode(bool on) { (void)on; }
    virtual void playLevelTone(int level) { (void)level; }
    virtual void playBiasTones(double negbias, double posbias) { (void)negbias, (void)posbias; }
    // Visibility of the current-trial, summary and accuracy panels, the first graph and
    // the two grids, as the trial lines record them.
    virtual std::array<bool, 6> panelFlags() const { return {}; }

    // After each scored trial: the form refreshes its labels, grids and graphs from
    // the engine's state.
    virtual void trialScored() {}
    // Inserts a saved-games row.
    virtual void saveGame(const SavedGame &game) = 0;
    // Writes the game file of the current state, and uploads it when asked.
    virtual void exportGame(bool upload) = 0;
    // The game or task is over: hand the run record over and leave the form.
    virtual void finished() = 0;
    // Between two trials: the lines given since the last one are stored with the
    // task's state; on a run continued after a crash the first one restores that
    // state instead and returns true (the kit's TaskRun::checkpoint, through the
    // form). A presenter that stores no run keeps this default.
    virtual bool checkpoint(kit::Resumable &task) {
        (void)task;
        return false;
    }
};

} // namespace vesk::attention
