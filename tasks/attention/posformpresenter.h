#pragma once
// The attention-training form as the game sees it: draws the stimuli on the form's
// panel, sends markers through the shared marker facility, stores trial lines in
// the session record, shows messages through the dialog seam and plays tones.
#include "markers/taskmarkers.h"
#include "tasks/attention/attentionpresenter.h"

#include <QStringList>

class TPosform;
class QWidget;

namespace vesk::attention {

class PosformPresenter : public AttentionPresenter {
  public:
    explicit PosformPresenter(TPosform &form) : f_(form) {}
    void wait(int ms) override;
    bool checkpoint(kit::Resumable &task) override;

    PanelGeometry geometry(const QString &word, const QString &probe) override;
    void layoutTrial(const TrialDisplay &display) override;
    void show(Stimulus s) override { setShown(s, true); }
    void hide(Stimulus s) override { setShown(s, false); }
    void showFeedback(const QString &text, QPoint at) override;
    void setTarget(const QString &text, int offset) override;
    void setCueStars(int firstOffset, int secondOffset, bool both) override;
    void setBackgroundRed(bool red) override;
    void openMarkerPort(int eeg) override;
    void sendMarker(const MarkerCode &code) override;
    void setTrialTimer(bool enabled, int intervalMs) override;
    void appendTrialLine(const QString &line) override;
    void message(const PlayerMessage &m) override;
    void setBreakMode(bool on) override;
    void playLevelTone(int level) override;
    void playBiasTones(double negbias, double posbias) override;
    std::array<bool, 6> panelFlags() const override;
    void trialScored() override;
    void saveGame(const SavedGame &game) override;
    void exportGame(bool upload) override;
    void finished() override;

    // Lines stored in this showing's session record.
    const QStringList &sessionLines() const { return lines_; }
    void clearSessionLines() { lines_.clear(); }
    // The cross's top in the flanker tasks.
    int fixationPlace = 265;

  private:
    void setShown(Stimulus s, bool on);
    QWidget *probeLabel() const;

    TPosform &f_;
    markers::TaskMarkers markers_;
    QStringList lines_;
    TrialDisplay last_;
    bool haveLayout_ = false;
};

} // namespace vesk::attention
