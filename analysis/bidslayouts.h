#pragma once
// What the dataset writer knows of each task's trial line: the name and meaning
// of its fields, where the participant, session, time and reaction time sit, and
// how its task name is found. Positions count from 0 over the line split at every
// comma (empty fields keep their place).
#include "analysis/fields.h"

#include <QString>
#include <vector>

namespace vesk::analysis::bids {

struct ColumnInfo {
    const char *name;
    const char *description;
    const char *units = nullptr; // "ms", "s", ...
};

struct TaskLayout {
    Kind kind;
    std::vector<ColumnInfo> columns; // named fields from position 0; later ones are "field_<n>"
    int sidField = 1, siteField = 2, sessionField = 3, dateField = 4;
    int trialField = 0;
    int rtField = -1;        // reaction time in ms
    int runClockField = -1;  // ms since the run began, where the task keeps one
    int trialTypeField = -1; // the trial's condition
    int valueField = -1;     // the marker code sent with the trial
};

// The layout of the trial lines routed to kind; null for kinds that hold no
// trials of one task (summary rows, "everything else").
const TaskLayout *layoutOf(Kind kind);

// The task's name in a routed line, read where the routing found it.
QString taskNameOf(Kind kind, const Fields &f);

} // namespace vesk::analysis::bids
