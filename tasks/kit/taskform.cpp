/*
 * Implements the shared task form. openRun checks the definition and any further check, then
 * continues an unfinished run or begins a new one before calling TaskBegun. endRun and leaveRun
 * are the two exits, and handedOver_ lets only the first of them act until the next
 * non-spontaneous show resets it. Keys and mouse presses reach the task through an event filter
 * put on every child at each such show, as well as through the form's own key handlers. While full
 * screen is entered or left, changingWindow_ keeps the hide and show caused by new window flags
 * from being taken as leaving the form.
 */
#include "tasks/kit/taskform.h"

#include "app/dialogs.h"
#include "app/forms.h"
#include "app/kelpounit.h"
#include "app/settings.h"
#include "curriculum/lessons.h"
#include "curriculum/thanks.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace vesk::kit {
namespace {

// Keys typed into text entries go straight to the entry and are never reported to the task.
bool isTextEntry(QObject *o) {
    return qobject_cast<QLineEdit *>(o) || qobject_cast<QPlainTextEdit *>(o) || qobject_cast<QTextEdit *>(o);
}

bool isActivationKey(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
}

KeyPress keyPress(const QKeyEvent &e) {
    // The keypad flag is split out of the modifiers, so keypad digits are told apart from the main
    // row while modifier tests ignore it.
    return {e.key(), e.modifiers().testFlag(Qt::KeypadModifier), e.isAutoRepeat(), e.text(),
            e.modifiers() & ~Qt::KeypadModifier};
}

MouseButton mouseButton(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton:
        return MouseButton::Left;
    case Qt::RightButton:
        return MouseButton::Right;
    case Qt::MiddleButton:
        return MouseButton::Middle;
    // Back, forward and any other extra buttons all map to Other.
    default:
        return MouseButton::Other;
    }
}

} // namespace

TaskForm::TaskForm(const QString &instanceName, const QString &caption, QWidget *parent)
    : VForm(instanceName, caption, parent), trialTimer_(new TaskTimer(this)) {
    trialTimer_->setObjectName(QStringLiteral("trialTimer"));
}

TaskForm::~TaskForm() = default;

std::function<void(TaskForm &, int)> &TaskForm::waitObserver() {
    // Empty by default, so presentAndWait skips the call unless a test installs an observer.
    static std::function<void(TaskForm &, int)> observer;
    return observer;
}

bool TaskForm::openRun(const Start &how) {
    // A form's own definition, for example one with its trial list replaced, takes the place of
    // the hub's current row. Either way, the result is stored in checked_ for the later readers.
    checked_ = check(how.definition ? *how.definition : TaskDefinition::current(), how.spec);
    if (!checked_.ok()) {
        showTaskMessage(*this, checked_.message);
        return false;
    }
    if (how.more)
        if (const QString why = how.more(checked_); !why.isEmpty()) {
            showTaskMessage(*this, why);
            return false;
        }
    handedOver_ = false;
    // A run without markers opens port 0. A marker column that is not a number also reads as 0
    // through the lenient integer().
    const int eeg = how.markers ? checked_.integer(kMarkerColumn) : 0;
    // The name and fingerprint are set first because unfinished() finds the earlier run by name
    // and whyNotContinued compares both.
    run_.setDefinition(checked_.name(), definitionFingerprint(checked_));
    // A fresh run begins only when nothing was continued, including when resume itself failed. If
    // begin fails, TaskBegun is not called.
    if (!continueUnfinished(checked_.name(), eeg) && !run_.begin(eeg)) return false;
    TaskBegun();
    return true;
}

bool TaskForm::startRun(const Start &how, const std::function<void(const Checked &)> &start) {
    if (!openRun(how)) return false;
    start(checked_);
    return true;
}

bool TaskForm::continueUnfinished(const QString &name, int eeg) {
    const std::optional<db::UnfinishedRun> left = run_.unfinished();
    if (!left) return false;
    // "off" drops any unfinished run without a word, "auto" continues it without asking, and any
    // other value, including the default "ask", asks the participant.
    const QString mode =
        settingText(QLatin1String(kResumeSetting), QStringLiteral("ask")).trimmed().toLower();
    const QString why = run_.whyNotContinued(*left);
    if (mode == QLatin1String("off")) {
        run_.giveUp(*left);
        return false;
    }
    // A run that cannot be continued is reported, its resume record is dropped, and the task
    // starts afresh.
    if (!why.isEmpty()) {
        showTaskMessage(*this, QStringLiteral("The unfinished run of %1 cannot be continued: %2. It starts "
                                              "again from the beginning.")
                                   .arg(name, why));
        run_.giveUp(*left);
        return false;
    }
    if (mode != QLatin1String("auto")) {
        const auto answer = ui::messageBox(
            this, QMessageBox::Question, QStringLiteral("VESK"),
            QStringLiteral("This task was interrupted after %1 trials. Continue where it stopped?")
                .arg(left->trials),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer == QMessageBox::No) {
            run_.giveUp(*left);
            return false;
        }
    }
    // When resume fails, false sends openRun on to begin a new run.
    return run_.resume(*left, eeg);
}

bool TaskForm::checkpoint(Resumable &task) {
    const bool restored = run_.checkpoint(task);
    // A problem is shown when a stored state could not be restored. The call then returns false,
    // and the task goes on from its first trial.
    if (const QString problem = run_.takeResumeProblem(); !problem.isEmpty()) showTaskMessage(*this, problem);
    return restored;
}

void TaskForm::presentAndWait(int ms) {
    // The observer and the wait both come after this synchronous repaint.
    repaint(); // what the trial changed is on screen before the wait starts
    if (auto &observer = waitObserver()) observer(*this, ms);
    zutimems(ms);
}

void TaskForm::handLinesToHub() {
    // The lines go to the hub's memo only when the hub form and its memo exist, and on a continued
    // run they include the lines stored before.
    if (lessons && lessons->Memo1)
        for (const QString &line : run_.lines())
            lessons->Memo1->append(line);
}

void TaskForm::stopTimers() {
    // findChildren searches every level below the form, so it stops trialTimer_ and any timer a
    // task adds.
    for (TaskTimer *t : findChildren<TaskTimer *>())
        t->stop();
}

void TaskForm::endRun() {
    // A second call does nothing, for example when FormClose follows the finished() that already
    // ended the run.
    if (handedOver_) return;
    handedOver_ = true;
    // Timers are stopped before the record is finished, so no tick can add a trial to a closed
    // run.
    stopTimers();
    run_.finish();
    handLinesToHub();
    restoreWindow();
    handOver(Thanks);
}

void TaskForm::leaveRun() {
    if (handedOver_) return;
    handedOver_ = true;
    stopTimers();
    TaskLeft();
    // Whether the run had begun is read before abandon is called, and it chooses the thanks form
    // over the hub.
    const bool begun = run_.running();
    run_.abandon();
    handLinesToHub();
    restoreWindow();
    QWidget *next = begun ? static_cast<QWidget *>(Thanks) : static_cast<QWidget *>(lessons);
    // The form never shows itself again here before hiding.
    if (next && next != this) next->show();
    hide();
}

void TaskForm::FormClose() {
    leaveRun();
}

void TaskForm::enterFullScreen() {
    if (fullScreen_) return;
    fullScreen_ = true;
    const bool visible = isVisible();
    // setWindowFlags hides a visible widget, so the window is shown again after the new state is
    // set. The flag keeps showEvent and hideEvent from reacting meanwhile.
    changingWindow_ = true; // new flags hide the window for a moment
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowState(Qt::WindowFullScreen);
    if (visible) show();
    changingWindow_ = false;
}

void TaskForm::restoreWindow() {
    if (!fullScreen_) return;
    fullScreen_ = false;
    const bool visible = isVisible();
    changingWindow_ = true;
    setWindowFlags(windowFlags() & ~Qt::FramelessWindowHint);
    setWindowState(Qt::WindowNoState);
    if (visible) show();
    changingWindow_ = false;
}

void TaskForm::showEvent(QShowEvent *event) {
    // During a flag change, VForm's handling is bypassed, so the form's own show logic does not
    // run twice.
    if (changingWindow_) return QWidget::showEvent(event);
    if (!event->spontaneous()) {
        // A show made by code rather than the window system starts a new chance to hand over. The
        // filter also reaches children added since the last show.
        handedOver_ = false;
        for (QWidget *w : findChildren<QWidget *>())
            w->installEventFilter(this); // installing twice keeps one filter
    }
    VForm::showEvent(event);
}

void TaskForm::hideEvent(QHideEvent *event) {
    if (changingWindow_) return QWidget::hideEvent(event);
    VForm::hideEvent(event);
    // Only a hide made by code that leaves the form hidden stops the timers and leaves full
    // screen. A minimise by the window system is spontaneous and is let through.
    if (!event->spontaneous() && !isVisible() && !changingWindow_) {
        stopTimers();
        restoreWindow();
    }
}

void TaskForm::keyPressEvent(QKeyEvent *event) {
    // The key change is reported before TaskKey sees the press, and a press TaskKey refuses goes
    // on to VForm.
    TaskKeyChange(keyPress(*event), true);
    if (TaskKey(keyPress(*event)))
        event->accept();
    else
        VForm::keyPressEvent(event);
}

void TaskForm::keyReleaseEvent(QKeyEvent *event) {
    TaskKeyChange(keyPress(*event), false);
    VForm::keyReleaseEvent(event);
}

bool TaskForm::eventFilter(QObject *watched, QEvent *event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Keys at the form itself are left to keyPressEvent, so a key is not reported twice, and
        // text entries keep their typing.
        if (watched == this || isTextEntry(watched)) break;
        auto *ke = static_cast<QKeyEvent *>(event);
        const bool press = event->type() == QEvent::KeyPress;
        TaskKeyChange(keyPress(*ke), press);
        const bool used = press && TaskKey(keyPress(*ke));
        // A focused button would take Space or Enter as a click: never let it.
        if (used || (qobject_cast<QAbstractButton *>(watched) && isActivationKey(ke->key()))) return true;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *w = qobject_cast<QWidget *>(watched);
        // Disabled widgets are ignored, and a double click counts as one more press of its button.
        if (!w || !w->isEnabled()) break;
        const auto *me = static_cast<QMouseEvent *>(event);
        if (TaskMouse(w, mouseButton(me->button()))) return true;
        break;
    }
    default:
        break;
    }
    // Anything not used by the task goes on to VForm's filter and then to the control.
    return VForm::eventFilter(watched, event);
}

void showTaskMessage(TaskForm &form, const QString &text) {
    (void)form;
    ui::ShowMessage(text);
}

void setPlainText(QLabel *label, const QString &text) {
    // Plain text format keeps markup in definition or participant text from being shown as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

} // namespace vesk::kit
