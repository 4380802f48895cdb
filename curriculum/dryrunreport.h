#pragma once
// What a whole-programme dry run saw: per simulated participant and session, each
// task the hub launched and what it left in the study, the export and its upload,
// and the analysis tables the exported lines landed in. Rendered as plain text for
// the console and as a self-contained HTML page (every value escaped).
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace vesk::dryrun {

struct TaskOutcome {
    QString button;     // what was pressed on the hub ("Click when Ready", "Session 2: Quiz yourself")
    QString form;       // the form the hub showed (instance name), "" when nothing was shown
    QString definition; // the definition it was launched with ("" for forms without one)
    int runRows = 0;    // runs stored ("assess" rows)
    int finishedRuns = 0;
    int trialLines = 0;
    int summaryRows = 0;       // rows the task added to other tables of the participant
    int markers = 0;           // event markers sent
    int steps = 0;             // key presses and clicks made
    double minutes = 0;        // virtual minutes from the press to the hub's return
    QString handover;          // the forms passed through back to the hub ("Thanks > lessons")
    QStringList boxes;         // message boxes a participant met ("title: text")
    QString problem;           // where it stopped, when it did not end as the programme says
    QString needsExperimenter; // a step the experimenter takes first (the form offers no start)
    int exportedRows = 0;      // of summaryRows: rows of the tables the export carries
};

struct SessionOutcome {
    int programme = 0;
    int participant = 0; // 1-based
    QString sid, sida;
    int session = 0; // 1-based sitting of this participant
    QList<TaskOutcome> tasks;
    QString exportFile;
    qint64 exportBytes = 0;
    QString upload;    // "not asked", "sent and confirmed", or what went wrong
    QStringList boxes; // message boxes met while the hub closed
    QString problem;   // sign-in or closing that did not happen as it should
};

struct Report {
    int programme = 0;          // 0: every programme the hub can dispatch in the study
    QList<int> programmes;      // the programmes walked
    QStringList skipped;        // programmes left out, with why
    QStringList figureChecks;   // what the report's counts were checked against
    QStringList figureProblems; // counts that do not match the exports
    int participants = 0;
    quint32 seed = 0;
    QList<SessionOutcome> sessions;
    QString analysedExport;              // the newest export: it holds every participant's lines
    QMap<QString, qint64> analysisLines; // file written by the analysis -> its lines
    QStringList analysisProblems;
    double wallSeconds = 0;

    // Every point that did not happen as the programme says, with where it was.
    QStringList problems() const;
    // Steps the experimenter takes before participants can run a task (not problems).
    QStringList experimenterSteps() const;
    QString title() const; // "programme 3003" or "every programme (...)"
    int taskCount() const;
    int trialLines() const;
    QString text() const;
    QString html() const;
};

} // namespace vesk::dryrun
