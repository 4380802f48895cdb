#pragma once
// The base of every task form: keys taken at form level (Space or Enter never
// click a focused button; keypad keys told from the main row), mouse presses on
// response areas by button, the run's life cycle (begin, one stored line per
// trial, the hand-over to the thanks form, closing mid-run), timers on the
// replaceable clock, and a frameless full screen that is always restored.
//
// A task form derives from it, reads its definition in FormShow through
// `startDefinition`, and answers TaskKey / TaskMouse; its presenter derives from
// kit::FormPresenter<its engine's presenter>, which carries the common calls.
#include "app/vform.h"
#include "tasks/kit/responseclock.h"
#include "tasks/kit/taskdefinition.h"
#include "tasks/kit/taskpresenter.h"
#include "tasks/kit/taskrun.h"
#include "tasks/kit/tasktimer.h"
#include "tasks/kit/trialline.h"

#include <QLabel>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace vesk::kit {

class TaskForm : public VForm {
    Q_OBJECT
  public:
    TaskForm(const QString &instanceName, const QString &caption, QWidget *parent = nullptr);
    ~TaskForm() override;

    TaskRun &run() { return run_; }
    // The definition checked at the last Start (empty before one).
    const Checked &definition() const { return checked_; }
    TaskTimer *trialTimer() const { return trialTimer_; }

    // How a run starts: the definition (the hub's launch unless the form adjusted
    // one, e.g. with a trial list of its own), its rules, and whether the run
    // opens the definition's marker port ("EEG") or this task sends none.
    struct Start {
        const TaskSpec &spec;
        std::optional<TaskDefinition> definition = std::nullopt;
        bool markers = true;
        // A further check of the checked definition (e.g. its media): a non-empty
        // answer is shown, and the run does not begin.
        std::function<QString(const Checked &)> more = {};
    };
    // The one way a run starts. The definition is checked against the spec (a
    // failure shows one message and nothing is stored, sent or shown); the run row
    // is begun, or the participant's unfinished run of this definition continued
    // (see continueUnfinished); the marker port opens; TaskBegun() changes the
    // screen; then the task's engine is made for `presenter` and started with the
    // checked definition and `args`. Returns the engine, or nullptr.
    template <class Engine, class Presenter, class... Args>
    Engine *startRun(const Start &how, std::unique_ptr<Engine> &engine, Presenter &presenter,
                     Args &&...args) {
        if (!openRun(how)) return nullptr;
        engine = std::make_unique<Engine>(presenter, Stamp::from(run_.context()));
        engine->start(checked_, std::forward<Args>(args)...);
        return engine.get();
    }
    // The same for a task whose engine is made otherwise: `start` gets the checked
    // definition once the run has begun.
    bool startRun(const Start &how, const std::function<void(const Checked &)> &start);
    // Between trials, for the form's presenter (see TaskPresenter::checkpoint).
    bool checkpoint(Resumable &task);
    // A busy-wait with every change made so far drawn first.
    void presentAndWait(int ms);
    // The run reached its end: "edate", lines to the hub's memo, window restored,
    // the form hidden and the thanks form shown.
    void endRun();
    // Leaves without ending the run (closing mid-run): timers stopped, trials
    // kept with an empty "edate", lines to the hub's memo, the thanks form (after
    // a begun run) or the hub shown.
    void leaveRun();
    bool handedOver() const { return handedOver_; }

    void enterFullScreen();
    void restoreWindow();

    // Called at the start of every wait with the form as drawn (tests grab it).
    static std::function<void(TaskForm &, int ms)> &waitObserver();

  protected:
    // Keys and presses, taken before any control sees them. True: used.
    virtual bool TaskKey(const KeyPress &key) {
        (void)key;
        return false;
    }
    // Every key going down or up, wherever the focus is, before TaskKey sees a
    // press (auto-repeats flagged): for tasks that track the keys held.
    virtual void TaskKeyChange(const KeyPress &key, bool down) { (void)key, (void)down; }
    virtual bool TaskMouse(QWidget *target, MouseButton button) {
        (void)target, (void)button;
        return false;
    }
    // Stops the task's own state when the form is left mid-run.
    virtual void TaskLeft() {}
    // The run has begun: the screen leaves its instructions for the task's display.
    virtual void TaskBegun() {}

    void FormClose() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void handLinesToHub();
    // Checks, begins or continues the run, opens the marker port, calls TaskBegun.
    bool openRun(const Start &how);
    bool continueUnfinished(const QString &name, int eeg);
    void stopTimers();

    TaskRun run_;
    Checked checked_;
    TaskTimer *trialTimer_;
    bool handedOver_ = false;
    bool fullScreen_ = false;
    bool changingWindow_ = false;
};

// The common presenter calls carried out for a form; a task's presenter derives
// from FormPresenter<TheTasksPresenter> and adds only its display calls.
template <class Presenter> class FormPresenter : public Presenter {
  public:
    explicit FormPresenter(TaskForm &form) : form_(form) {}
    void wait(int ms) override { form_.presentAndWait(ms); }
    void marker(int code) override { form_.run().marker(code); }
    void trialLine(const QString &line) override { form_.run().trial(line); }
    void message(const QString &text) override;
    void timer(bool enabled, int intervalMs) override {
        if (enabled)
            form_.trialTimer()->start(intervalMs);
        else
            form_.trialTimer()->stop();
    }
    void finished() override { form_.endRun(); }
    bool checkpoint(Resumable &task) override { return form_.checkpoint(task); }

  protected:
    TaskForm &form_;
};

// A message box through the dialog seam (outside the template so it is written once).
void showTaskMessage(TaskForm &form, const QString &text);
template <class Presenter> void FormPresenter<Presenter>::message(const QString &text) {
    showTaskMessage(form_, text);
}

// Definition or participant text shown as plain text, never as rich text.
void setPlainText(QLabel *label, const QString &text);

} // namespace vesk::kit
