/*
 * Turns a finished dry run's Report into the two renderings the command writes: a console text and
 * a standalone HTML page. Both read the same fields and share the same helpers: where() names a
 * participant's sitting, and problems() and experimenterSteps() collect the lines that stand out.
 * The per-task totals are summed on each call, not stored. The text form lists each task with its
 * counts and boxes, then the export analysis and the figure checks, and ends with the totals and
 * the problem list. The HTML form puts problems and notes first, then one table row per task and
 * one row for closing the hub.
 */
#include "curriculum/dryrunreport.h"

namespace vesk::dryrun {

namespace {
// Names a sitting for report lines; sid and sida are written side by side with no separator, so
// participant 2 with sid "P" and sida "7" reads "participant 2 (P7)".
QString where(const SessionOutcome &s) {
    return QStringLiteral("programme %1, participant %2 (%3%4), session %5")
        .arg(s.programme)
        .arg(s.participant)
        .arg(s.sid, s.sida)
        .arg(s.session);
}

// Placeholders are filled by number, not by place in the text. The three-value arg fills %1 to %3,
// the next calls fill %4 to %11 in turn, and the last one, exportedRows, fills %12, which sits in
// the brackets after the summary rows: 5 summary rows of which 3 were exported read "5 summary
// rows (3 exported)". Minutes get one decimal, an empty form shows as "(nothing)" and an empty
// handover as "-".
QString taskLine(const TaskOutcome &t) {
    return QStringLiteral(
               "%1 -> %2 %3: %4 run(s), %5 finished, %6 trial lines, %7 summary rows (%12 exported), "
               "%8 markers, %9 presses, %10 min; back via %11")
        .arg(t.button, t.form.isEmpty() ? QStringLiteral("(nothing)") : t.form,
             t.definition.isEmpty() ? QString() : QStringLiteral("\"%1\"").arg(t.definition))
        .arg(t.runRows)
        .arg(t.finishedRuns)
        .arg(t.trialLines)
        .arg(t.summaryRows)
        .arg(t.markers)
        .arg(t.steps)
        .arg(t.minutes, 0, 'f', 1)
        .arg(t.handover.isEmpty() ? QStringLiteral("-") : t.handover)
        .arg(t.exportedRows);
}

// Every table cell goes through here, so form names, box texts and problems cannot break the
// markup.
QString cell(const QString &s) {
    return QStringLiteral("<td>") + s.toHtmlEscaped() + QStringLiteral("</td>");
}
} // namespace

// Lines come in this order: for each session its failed tasks, then its sign-in or closing
// problem; after all sessions the figure mismatches, then the analysis problems. Boxes are added
// only to task lines that carry a problem.
QStringList Report::problems() const {
    QStringList out;
    for (const SessionOutcome &s : sessions) {
        // A task that went wrong carries the boxes met on the way: they usually say why.
        for (const TaskOutcome &t : s.tasks)
            if (!t.problem.isEmpty())
                out << where(s) + QStringLiteral(", ") + t.button + QStringLiteral(": ") + t.problem +
                           (t.boxes.isEmpty()
                                ? QString()
                                : QStringLiteral("; boxes met: \"") + t.boxes.join(QStringLiteral("\", \"")) +
                                      QStringLiteral("\""));
        if (!s.problem.isEmpty()) out << where(s) + QStringLiteral(": ") + s.problem;
    }
    for (const QString &p : figureProblems)
        out << QStringLiteral("figures: ") + p;
    for (const QString &p : analysisProblems)
        out << QStringLiteral("analysis: ") + p;
    return out;
}

// Kept apart from problems(): text() prints these as NOTE lines and html() puts them under Notes,
// not in the problem list.
QStringList Report::experimenterSteps() const {
    QStringList out;
    for (const SessionOutcome &s : sessions)
        for (const TaskOutcome &t : s.tasks)
            if (!t.needsExperimenter.isEmpty())
                out << where(s) + QStringLiteral(", ") + t.button +
                           QStringLiteral(": needs the experimenter: ") + t.needsExperimenter;
    return out;
}

// A positive programme names the single programme run; zero means all of them, listed from
// programmes in the order they were walked.
QString Report::title() const {
    if (programme > 0) return QStringLiteral("programme %1").arg(programme);
    QStringList numbers;
    for (int p : programmes)
        numbers << QString::number(p);
    return QStringLiteral("every programme (%1)").arg(numbers.join(QStringLiteral(", ")));
}

// Summed over all sessions on each call; no total is kept.
int Report::taskCount() const {
    int n = 0;
    for (const SessionOutcome &s : sessions)
        n += int(s.tasks.size());
    return n;
}

int Report::trialLines() const {
    int n = 0;
    for (const SessionOutcome &s : sessions)
        for (const TaskOutcome &t : s.tasks)
            n += t.trialLines;
    return n;
}

// Sections come in this order: header, skipped programmes, one block per sitting, the analysis
// line counts, the figure checks and experimenter notes, then the totals and problems, so the
// verdict ends the console output.
QString Report::text() const {
    QString out;
    out += QStringLiteral("Dry run of %1: %2 participant(s) each, seed %3, %4 s\n")
               .arg(title())
               .arg(participants)
               .arg(seed)
               .arg(wallSeconds, 0, 'f', 1);
    for (const QString &line : skipped)
        out += QStringLiteral("  skipped: ") + line + QLatin1Char('\n');
    for (const SessionOutcome &s : sessions) {
        out += QStringLiteral("\n%1\n").arg(where(s));
        for (const TaskOutcome &t : s.tasks) {
            out += QStringLiteral("  ") + taskLine(t) + QLatin1Char('\n');
            // Box texts may hold line breaks; these become spaces so each box stays on one
            // indented line. The copy is needed because replace changes the string it is called
            // on.
            for (const QString &b : t.boxes)
                out += QStringLiteral("    box: ") + QString(b).replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                       QLatin1Char('\n');
        }
        for (const QString &b : s.boxes)
            out += QStringLiteral("  box while closing: ") +
                   QString(b).replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char('\n');
        out += QStringLiteral("  export: %1 (%2 bytes); upload: %3\n")
                   .arg(s.exportFile.isEmpty() ? QStringLiteral("none") : s.exportFile)
                   .arg(s.exportBytes)
                   .arg(s.upload);
    }
    out += QStringLiteral("\nAnalysis of the newest export (%1), which holds the whole study copy:\n")
               .arg(analysedExport.isEmpty() ? QStringLiteral("none") : analysedExport);
    if (analysisLines.isEmpty()) out += QStringLiteral("  no table was written\n");
    // analysisLines is a QMap, so files come out sorted by name; files whose count is zero are
    // left out here.
    for (auto it = analysisLines.begin(); it != analysisLines.end(); ++it)
        if (it.value() > 0) out += QStringLiteral("  %1: %2 lines\n").arg(it.key()).arg(it.value());
    out += QStringLiteral("\nThe report's counts against the exports:\n");
    for (const QString &line : figureChecks)
        out += QStringLiteral("  ") + line + QLatin1Char('\n');
    for (const QString &line : experimenterSteps())
        out += QStringLiteral("  NOTE ") + line + QLatin1Char('\n');
    // Built once, then used for both the count and the list.
    const QStringList p = problems();
    out += QStringLiteral("\nTasks: %1, trial lines: %2, problems: %3\n")
               .arg(taskCount())
               .arg(trialLines())
               .arg(p.size());
    for (const QString &line : p)
        out += QStringLiteral("  PROBLEM ") + line + QLatin1Char('\n');
    return out;
}

// Every value from the run is escaped before it enters the page, through cell() or
// toHtmlEscaped(); only the fixed markup is written raw.
QString Report::html() const {
    QString h;
    h += QStringLiteral(
             "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Dry run of programme %1</title>\n"
             "<style>body{font-family:sans-serif}table{border-collapse:collapse}"
             "td,th{border:1px solid #999;padding:2px 6px}tr.bad{background:#fdd}</style></head><body>\n")
             .arg(title().toHtmlEscaped());
    h += QStringLiteral("<h1>Dry run of %1</h1>\n<p>%2 participant(s) each, seed %3, %4 s.</p>\n")
             .arg(title().toHtmlEscaped())
             .arg(participants)
             .arg(seed)
             .arg(wallSeconds, 0, 'f', 1);
    const QStringList p = problems();
    // With no problems, one sentence replaces the list; the list's closing tag is written only
    // when the list was opened.
    h += p.isEmpty() ? QStringLiteral("<p>Everything happened as the programme says.</p>\n")
                     : QStringLiteral("<h2>Problems</h2>\n<ul>\n");
    for (const QString &line : p)
        h += QStringLiteral("<li>") + line.toHtmlEscaped() + QStringLiteral("</li>\n");
    if (!p.isEmpty()) h += QStringLiteral("</ul>\n");
    // Notes merge skipped programmes, experimenter steps and figure checks, in that order.
    const QStringList notes = skipped + experimenterSteps() + figureChecks;
    if (!notes.isEmpty()) h += QStringLiteral("<h2>Notes</h2>\n<ul>\n");
    for (const QString &line : notes)
        h += QStringLiteral("<li>") + line.toHtmlEscaped() + QStringLiteral("</li>\n");
    if (!notes.isEmpty()) h += QStringLiteral("</ul>\n");
    // Thirteen columns: each task row fills all of them, and the closing row below uses four
    // cells, one span of eight and one more cell, so both line up with this header.
    h += QStringLiteral("<h2>Sessions</h2>\n<table>\n<tr><th>programme</th><th>participant</th><th>session</"
                        "th><th>button</th>"
                        "<th>form</th><th>definition</th><th>runs</th><th>finished</th><th>trial lines</th>"
                        "<th>summary rows</th><th>markers</th><th>back via</th><th>problem</th></tr>\n");
    for (const SessionOutcome &s : sessions) {
        for (const TaskOutcome &t : s.tasks) {
            // Rows of tasks with a problem get the bad class, which the style in the head shades.
            const bool bad = !t.problem.isEmpty();
            h += bad ? QStringLiteral("<tr class=\"bad\">") : QStringLiteral("<tr>");
            h += cell(QString::number(s.programme)) + cell(s.sid + s.sida) +
                 cell(QString::number(s.session)) + cell(t.button) + cell(t.form) + cell(t.definition) +
                 cell(QString::number(t.runRows)) + cell(QString::number(t.finishedRuns)) +
                 cell(QString::number(t.trialLines)) + cell(QString::number(t.summaryRows)) +
                 cell(QString::number(t.markers)) + cell(t.handover) +
                 cell(t.problem +
                      (t.needsExperimenter.isEmpty()
                           ? QString()
                           : QStringLiteral("needs the experimenter: ") + t.needsExperimenter) +
                      (t.boxes.isEmpty() ? QString()
                                         : QStringLiteral(" boxes: ") + t.boxes.join(QStringLiteral("; ")))) +
                 QStringLiteral("</tr>\n");
        }
        // One extra row per sitting for closing the hub: the export and upload text spans the
        // eight columns from form to back via, and the sitting's own problem fills the last cell.
        h += QStringLiteral("<tr>") + cell(QString::number(s.programme)) + cell(s.sid + s.sida) +
             cell(QString::number(s.session)) + cell(QStringLiteral("close the hub")) +
             QStringLiteral("<td colspan=\"8\">") +
             QStringLiteral("export %1 (%2 bytes); upload: %3")
                 .arg(s.exportFile, QString::number(s.exportBytes), s.upload)
                 .toHtmlEscaped() +
             QStringLiteral("</td>") + cell(s.problem) + QStringLiteral("</tr>\n");
    }
    h += QStringLiteral("</table>\n<h2>Analysis of the newest export</h2>\n<p>") +
         analysedExport.toHtmlEscaped() +
         QStringLiteral("</p>\n<table>\n<tr><th>file</th><th>lines</th></tr>\n");
    // Unlike text(), this table also lists files with zero lines.
    for (auto it = analysisLines.begin(); it != analysisLines.end(); ++it)
        h += QStringLiteral("<tr>") + cell(it.key()) + cell(QString::number(it.value())) +
             QStringLiteral("</tr>\n");
    h += QStringLiteral("</table>\n</body></html>\n");
    return h;
}

} // namespace vesk::dryrun
