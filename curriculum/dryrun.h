#pragma once
// Whole-programme dry run: on a throwaway copy of the study, simulated participants
// register, sign in and are walked through every session a programme opens, in
// virtual time, pressing what a participant would press; each sitting ends by
// closing the hub (export and, when asked, upload); the exports are analysed at the
// end. Everything that did not happen as the programme says lands in the report.
//
//   vesk --dry-run --programme N|all [--participants K] [--seed S] [--upload] OUTDIR
#include "curriculum/dryrunreport.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace vesk::dryrun {

struct Options {
    int programme = 0; // 0: every programme the hub can dispatch in the study
    int participants = 1;
    quint32 seed = 1;
    bool upload = false;     // send the exports to the configured server
    QString studyDir;        // the study to copy (the program folder)
    QString outDir;          // receives the copy, the analysis, report.html
    double taskMinutes = 90; // virtual time one launch may take before it counts as a hang
    int maxSteps = 20000;    // presses and clicks one launch may take
    std::function<void(const QString &)> progress;
};

// Runs the dry run. The program's forms must not be in use; they are created here
// on the copy when they do not exist yet. error: why nothing could be run.
Report run(const Options &options, QString *error);

// The command line: what follows "--dry-run". Writes OUTDIR/report.html and
// OUTDIR/report.txt and prints the text report; returns 0 when nothing went
// wrong, 1 when the report lists problems, 2 for a wrong command line.
int command(const QStringList &arguments);
const char *usage();

} // namespace vesk::dryrun
