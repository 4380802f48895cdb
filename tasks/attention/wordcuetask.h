#pragma once
// The word-cue probe task: a cross, a word left or right of the centre for the
// line's own duration, then an arrow probe; the mouse answers. No scoring, feedback
// or adaptation: every answer becomes one data line.
#include "tasks/attention/attentiondefinition.h"
#include "tasks/attention/attentionpresenter.h"
#include "tasks/attention/gamerecord.h"
#include "tasks/kit/resumestate.h"

#include <QStringList>
#include <cstdint>
#include <vector>

namespace vesk::attention {

class WordCueTask : public kit::Resumable {
  public:
    WordCueTask(AttentionPresenter &presenter, ParticipantContext context, AttentionDefinition definition);

    // The form's own list, used instead of the definition's when "Use these words" is checked.
    QStringList list;
    bool useTheseWords = false;

    // "Start": returns a message naming the definition, line and field for a list the
    // task cannot use (nothing is shown then), else an empty string.
    QString start();
    void mouseDown(int button);
    // The list, its order and the position: all the next trial needs.
    void resumeState(kit::StateArchive &a) override;

    int trial() const { return pi_; }
    bool running() const { return running_; }
    const TrialDisplay &display() const { return display_; }

  private:
    void present();

    AttentionPresenter &p_;
    ParticipantContext ctx_;
    AttentionDefinition def_;
    std::vector<QStringList> trials_;
    std::vector<QString> texts_;
    std::vector<int16_t> order_;
    TrialDisplay display_;
    int pi_ = 0;
    int64_t start_ = 0;
    bool running_ = false;
};

} // namespace vesk::attention
