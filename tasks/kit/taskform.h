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

#include <QLabel>
#include <functional>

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

    // Checks the definition of the hub's launch against `spec`. A failure shows
    // one message and returns false: no run row, no marker, no display.
    bool checkDefinition(const TaskSpec &spec);
    // The same for a definition the form adjusted (e.g. a trial list of its own).
    bool checkDefinition(const TaskDefinition &definition, const TaskSpec &spec);
    // Begins the run row and the marker port of the definition's `eeg` value. When
    // the participant left a run of the same definition unfinished in this session
    // and its task kept its state, offers to continue it (setting "tasks/resume":
    // "ask", "auto" or "off"); continued, the run goes on in that row.
    bool beginRun(int eeg);
    // The same for a form that reads its definition itself (no checkDefinition):
    // the run is found and continued by this definition's name and columns.
    bool beginRun(const TaskDefinition &definition, int eeg);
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
    virtual bool TaskMouse(QWidget *target, MouseButton button) {
        (void)target, (void)button;
        return false;
    }
    // Stops the task's own state when the form is left mid-run.
    virtual void TaskLeft() {}

    void FormClose() override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void handLinesToHub();
    bool beginRun(const QString &name, const QByteArray &fingerprint, int eeg);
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
