#pragma once
// The cue-and-flanker tasks: a cross, an optional cue star above or below it, then
// a row of five arrows or dashes whose centre is the target; left or right answers
// by mouse, numpad or the trial timer. Variant 2 shows cues; variant 4 keeps the
// cross on screen and shows no cue.
#include "tasks/attention/attentiondefinition.h"
#include "tasks/attention/attentionpresenter.h"
#include "tasks/attention/attentionscoring.h"
#include "tasks/attention/gamerecord.h"
#include "tasks/kit/resumestate.h"

#include <QStringList>
#include <cstdint>
#include <vector>

namespace vesk::attention {

// The target row of a trial from the first letters of fields 1, 2 and 3.
QString flankerTargetText(const QString &left, const QString &centre, const QString &right);

class FlankerTask : public kit::Resumable {
  public:
    FlankerTask(AttentionPresenter &presenter, ParticipantContext context, AttentionDefinition definition);

    // "Start": checks the list (one message naming definition, line and field) and
    // presents the first trial.
    QString start();
    // 1 left, 2 right; anything else a wrong answer.
    void mouseDown(int button);
    // Numpad 1 (left) and 7 (right) when keys are on.
    bool numpadKey(int digit);
    void timerFired();
    // The list, its order, the position, accuracy and running statistics.
    void resumeState(kit::StateArchive &a) override;
    // A scanner-paced run (trial length set) cannot go on in a new scan.
    QString cannotResume() const override;

    int trial() const { return pi_; }
    bool running() const { return running_; }
    double accuracy() const { return accuracy_; }
    const RunningStat &overall() const { return overall_; }
    QString targetText() const { return target_; }

  private:
    void present();
    void respond(bool fromTimer, int button);

    AttentionPresenter &p_;
    ParticipantContext ctx_;
    AttentionDefinition def_;
    std::vector<QStringList> trials_;
    std::vector<QString> texts_;
    std::vector<int16_t> order_;
    QString target_;
    int rnum1_ = 0, rnum2_ = 0;
    int pi_ = 0, ntot_ = 0, totcorrect_ = 0, tottrials_ = 0, entered_ = 0;
    int eofglobal_ = 0;
    int lastLabJack_ = 0;
    double accuracy_ = 1;
    RunningStat overall_;
    int64_t start_ = 0;
    double reference_ = 0, fmriconst_ = 0, runningtime_ = 0, lasttottime_ = 0;
    bool running_ = false;
};

} // namespace vesk::attention
