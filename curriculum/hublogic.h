#pragma once
// The hub's rules that need no widget: the build label, the pending study-order
// code, which session tabs a participant sees, session numbers, the thanks
// form's routes, the researcher number of "Decrypt data", and launching a task
// form by definition name.
#include "curriculum/launchtable.h"

#include <QDate>
#include <QString>
#include <array>
#include <functional>
#include <optional>

class QWidget;

namespace vesk::hub {

using StudyOrder = std::array<int, 5>; // studyord1 ... studyord5

// Codes at or above this mark a study-order entry as done.
constexpr int kStudyOrderDone = 1000000;

// "Build: 11.23" with no study order, else the five codes on three lines.
QString buildLabelText(const StudyOrder &order);
// The first code that is at least 1 and not yet marked done.
std::optional<int> pendingStudyProgram(const StudyOrder &order);

// Programmes 150-159 lead through the twelve sessions.
inline bool isCurriculum(int program) {
    return program >= 150 && program <= 159;
}
// The session number stamped on results: programme x 10 + n.
inline int sessionNumber(int program, int n) {
    return program * 10 + n;
}

struct SessionTabs {
    std::array<bool, 12> shown{}; // "Session 1" ... "Session 12"
    int active = -1;              // 0-based index of the last shown tab, -1 for none
};
// flags: t1 ... t12 of the participant's "regs" row; nonzero opens the session.
SessionTabs sessionTabs(const std::array<int, 12> &flags);
// The "regs" column that opens the session after n ("t2" ... "t12"); empty for 12.
QString nextSessionFlag(int n);

// Where the thanks form sends the participant after a task.
enum class ThanksRoute { Hub, Lesson, Questionnaires, EndProgram };
struct ThanksDecision {
    ThanksRoute route = ThanksRoute::Hub;
    int count = 0;                // the run's routing count afterwards
    std::optional<int> cusession; // set when the route fixes the session number
};
// count: times the thanks form has routed in this run so far; days: whole days
// since registration; assessord: the participant's questionnaire stage.
ThanksDecision thanksRoute(int program, int count, qint64 days, int assessord);

// The number a researcher types for "Decrypt data" today: derived from the ISO
// day of the week and the month, offset by the setting "export/researcherbase".
int researcherNumber(const QDate &today);

// What the hub asked of the form it launched last, for the task form to read
// when it starts (word-entry panel, chosen word file, preset options).
struct LaunchRequest {
    QString definition; // the name asked for ("" for forms launched without one)
    QString form;       // instance name
    LaunchOptions options;
    bool wordEntry = false;    // idiographic: show the word-entry panel first
    QString wordFile;          // the text file chosen before the launch
    QString words;             // words handed to the task (chosen file or the participant's list)
    bool mediaEditing = false; // imagery form: opened in its media-editing layout
};
const LaunchRequest &lastLaunch();
// Kept by the hub's launch for the launched form to read.
void setLastLaunch(const LaunchRequest &request);

// A form by instance name among the program's forms, or nullptr.
QWidget *formByName(const QString &instanceName);

// Makes the definition current (exact name, else the first prefix match). Found:
// records the request, shows the task form and hides `hide` (the hub or the
// lesson form); returns true. Not found, or no such form: nothing happens.
bool launchByName(const LaunchRequest &request, QWidget *hide);
// Shows a form without a definition (lesson, questionnaires ...) and hides `hide`.
bool showForm(const QString &instanceName, QWidget *hide);

} // namespace vesk::hub
