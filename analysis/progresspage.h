#pragma once
// The study progress page: one self-contained HTML file (styles, sorting script,
// plots as inline SVG drawn by Qt Charts, and its data as a JSON block) that
// needs no network and prints well. Drawing needs a QApplication.
#include "analysis/progressdata.h"

#include <QString>
#include <QStringList>
#include <cstdio>

namespace vesk::analysis::progress {

QString buildPage(const Report &report);

// "vesk --home STUDY --progress OUTDIR [EXPORT|FOLDER...]": without files, the
// study's own exports (queue and sent folders). Writes OUTDIR/progress.html;
// progress and problems go to err. 0 when every file was read, 1 when one could
// not be read, 2 for a wrong command line.
int runProgressCommand(const QStringList &arguments, std::FILE *err = stderr);
const char *progressUsage();

} // namespace vesk::analysis::progress
