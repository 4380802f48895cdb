#pragma once
// What every task engine asks of the world outside it. Each call carries data, so
// each is pure: a form (through kit::FormPresenter) and the tests' recorder both
// implement all of them, and one that forgets a call does not compile. A task's
// own presenter adds its display calls (show this, hide that) to this one.
#include <QString>

namespace vesk::kit {
class Resumable;
}

namespace vesk::kit {

class TaskPresenter {
  public:
    virtual ~TaskPresenter() = default;
    // A busy-wait of the presentation; every change asked for before it is on
    // screen when it starts. Input arriving meanwhile is handled after it.
    virtual void wait(int ms) = 0;
    // One event marker through the definition's marker port.
    virtual void marker(int code) = 0;
    // One trial line for the run record (stored at once) and the hub's memo.
    virtual void trialLine(const QString &line) = 0;
    // A message the participant reads before the task goes on (blocking).
    virtual void message(const QString &text) = 0;
    // The task's timer: started (or restarted) with an interval, or stopped.
    virtual void timer(bool enabled, int intervalMs) = 0;
    // The run is over: store its end and hand over to the thanks form.
    virtual void finished() = 0;
    // Between two trials: the trial lines given since the last checkpoint are
    // stored with the task's state (see resumestate.h). On a run continued after
    // a crash, the first checkpoint instead restores the state stored last and
    // returns true; the task then presents its next trial from it. It carries no
    // trial data: a presenter that stores no run (a form playing media only)
    // keeps this default, which neither stores nor restores.
    virtual bool checkpoint(Resumable &task) {
        (void)task;
        return false;
    }
};

} // namespace vesk::kit
