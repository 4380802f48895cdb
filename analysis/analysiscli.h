#pragma once
// "vesk --analyze": the analysis of the "Analyze" form for servers and scripts.
#include <QStringList>
#include <cstdio>

namespace vesk::analysis {

// The option's own usage lines, for "vesk --help".
const char *analyzeUsage();

// arguments: what follows "--analyze" on the command line. Progress and problems
// go to err. Returns 0 when every file was read, 1 when one could not be read
// (or failed "Test cdats"), 2 for a wrong command line.
int runAnalyzeCommand(const QStringList &arguments, std::FILE *err = stderr);

// "vesk --bids": the study's exports as a BIDS dataset. arguments: what follows
// "--bids"; studyName names the dataset. Returns 0 when the dataset was written,
// 1 when a file was refused (nothing is written then), 2 for a wrong command line.
const char *bidsUsage();
int runBidsCommand(const QStringList &arguments, const QString &studyName, std::FILE *err = stderr);

} // namespace vesk::analysis
