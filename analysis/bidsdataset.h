#pragma once
// A study's trial lines as a behavioural BIDS dataset: participants, sessions,
// one beh and one events table per run, and JSON sidecars describing every
// column. The command line ("vesk --bids") and the analysis form's "Save as
// BIDS…" both call writeBidsDataset, so their output is the same to the byte.
#include "analysis/exportdecoder.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace vesk::analysis::bids {

struct DatasetOptions {
    QString name;           // dataset name: the study's
    QString outputDir;      // created by the writer; must not exist or be empty
    bool decrypted = false; // files hold decoded text instead of enciphered exports
    ExportDecoder decoder;  // empty: the process's export decoder
    std::function<void(const QString &)> progress;
};

struct DatasetResult {
    QString error; // empty when the dataset was written
    int participants = 0;
    int runs = 0;
    qint64 trialRows = 0;     // rows over every beh table
    qint64 repeatedLines = 0; // lines of runs already read from an earlier export
    qint64 otherLines = 0;    // lines that are no trial of a task with a layout
    QStringList notices;      // what the experimenter should know
    bool ok() const { return error.isEmpty(); }
};

// Reads every file (all must decode: one that does not is refused with the
// analysis's own message and nothing is written), then writes the dataset into a
// temporary folder beside outputDir and renames it into place.
DatasetResult writeBidsDataset(const QStringList &files, const DatasetOptions &options);

// A label of letters and digits only, as BIDS allows ("" becomes "x").
QString bidsLabel(const QString &text);

} // namespace vesk::analysis::bids
