/*
 * Implements the task-test fixture declared in its header. SetUp opens the study, builds the
 * program's forms, stubs two program hooks and signs a participant in. TearDown leaves any run
 * still going before the forms are dropped. Every input helper first lets the virtual clock run
 * forward by the requested amount, so timers due earlier fire first, and then hands the key or
 * click to the kit senders. The result readers fold the trial journal into the database and read
 * the newest row of the assess table.
 */
#include "support/taskfixture.h"

#include "app/forms.h"
#include "app/session.h"
#include "curriculum/hublogic.h"
#include "curriculum/lessons.h"
#include "curriculum/signin.h"
#include "curriculum/thanks.h"
#include "data/dbform.h"
#include "data/definition.h"
#include "data/runrecord.h"
#include "tasks/kit/scriptedinput.h"
#include "tasks/kit/taskform.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTextEdit>

namespace vesk::test {

void TaskTest::SetUp() {
    StudyTest::SetUp();
    // A fatal failure in the study setup leaves no study for the forms to sit on, so the rest of
    // the setup is skipped.
    if (HasFatalFailure()) return;
    forms_.emplace(); // the database form on this test's study
    // The hub's connection test is replaced by one that returns false, and the thanks form's
    // endProgram by a no-op, so a task that finishes does not end the test program.
    lessons->connectionTest = [] { return false; };
    Thanks->thnksuserwhere = 0;
    Thanks->endProgram = [] {};
    // Memo1 may not exist; when it does, it is cleared so that hubMemo reports only this test's
    // lines.
    if (lessons->Memo1) lessons->Memo1->clear();
    signIn();
}

void TaskTest::TearDown() {
    // A run still going ends as a close would, while its study is still open.
    for (const auto &e : vesk::createdForms())
        if (auto *f = dynamic_cast<kit::TaskForm *>(e.instance); f && f->run().running()) f->leaveRun();
    // Reset only after the loop, so that every task form leaves its run while the database form
    // and the study still exist.
    forms_.reset();
}

void TaskTest::signIn(const Participant &p) {
    Session s;
    s.sid = QString::number(p.sid);
    s.sida = p.sida;
    s.programme = p.programme;
    s.session = p.session;
    s.version = p.version;
    setSession(s); // the sign-in form's hidden fields mirror it
}

void TaskTest::addDefinition(const QString &name, const QMap<QString, QString> &columns) {
    db::Dataset &exp = definitions();
    // ASSERT_* in a void helper returns only from addDefinition, so after a failed append or post
    // the test goes on without the definition.
    ASSERT_TRUE(exp.append());
    exp.fieldByName(QStringLiteral("name")).setString(name);
    for (auto it = columns.begin(); it != columns.end(); ++it)
        exp.fieldByName(it.key()).setString(it.value());
    ASSERT_TRUE(exp.post());
}

bool TaskTest::launch(const QString &definition, const QString &formName) {
    lessons->show();
    hub::LaunchRequest r;
    r.definition = definition;
    r.form = formName;
    return hub::launchByName(r, lessons);
}

QWidget *TaskTest::formWidget(const QString &instanceName) {
    return hub::formByName(instanceName);
}

// The time is relative: key(k, 100) followed by key(k, 100) delivers the second key 200 virtual ms
// after the first call began.
void TaskTest::moveTo(double afterMs) {
    clock->runFor(afterMs);
}

void TaskTest::runFor(double ms) {
    moveTo(ms);
}

void TaskTest::key(int k, double afterMs, Qt::KeyboardModifiers mods, QWidget *target) {
    moveTo(afterMs);
    if (!target) {
        QWidget *form = visibleForm();
        // With no target given, the key goes to the focused child of the first visible created
        // form, or to that form itself when nothing inside it has focus.
        target = form && form->focusWidget() ? form->focusWidget() : form;
    }
    ASSERT_NE(target, nullptr) << "no form is shown to take the key";
    kit::sendKey(target, k, mods);
}

void TaskTest::press(QWidget *target, Qt::MouseButton button, double afterMs) {
    moveTo(afterMs);
    ASSERT_NE(target, nullptr);
    kit::sendClick(target, button);
}

void TaskTest::click(QWidget *button, double afterMs) {
    press(button, Qt::LeftButton, afterMs);
}

QStringList TaskTest::trialLines() {
    // Trial lines written since the last fold may still be in the journal only, so they are folded
    // into assess before it is read.
    db::foldTrialJournal(db);
    auto assess = openTable(QStringLiteral("assess"));
    if (!assess->isOpen() || assess->recordCount() == 0) return {};
    // The last row is the newest run; its faces column holds one trial per CRLF-separated line,
    // and empty pieces are dropped.
    assess->last();
    return assess->fieldByName(QStringLiteral("faces"))
        .asString()
        .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

QVariant TaskTest::runField(const QString &column) {
    db::foldTrialJournal(db);
    auto assess = openTable(QStringLiteral("assess"));
    if (!assess->isOpen() || assess->recordCount() == 0) return {};
    assess->last();
    return assess->fieldByName(column).value();
}

// Unlike the readers above, this does not fold the journal first; it counts the assess rows as
// they stand, and returns 0 when the table will not open.
int TaskTest::runCount() {
    auto assess = openTable(QStringLiteral("assess"));
    return assess->isOpen() ? assess->recordCount() : 0;
}

QStringList TaskTest::hubMemo() const {
    if (!lessons || !lessons->Memo1) return {};
    return lessons->Memo1->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Forms are checked in createdForms order, so if more than one is visible, the first in that list
// wins.
QWidget *TaskTest::visibleForm() const {
    for (const auto &e : vesk::createdForms())
        if (e.instance && e.instance->isVisible()) return e.instance;
    return nullptr;
}

} // namespace vesk::test
