#pragma once
// The lesson content row of a session ("VESK"): which row a session screen shows
// and a dataset of the screen's own standing on it; the lesson screen's condition list.
#include <vector>

namespace vesk::db {
class Dataset;
}

namespace vesk::lessonrow {

// The "VESK" sid of the session's content: the session number itself when it is
// one of 1-9, 11-19, 21-29 or 91-99 (the lesson screen also 51-59), otherwise
// the programme's row, programme x 10.
int contentSid(int cusession, int program, bool lessonScreen = false);

// Opens "VESK" of the study in `vesk` and puts it on the content row, or on the
// programme's row when the session has none. False when the table cannot be
// opened or neither row exists (the dataset then stands on no content).
bool openContent(db::Dataset &vesk, int cusession, int program, bool lessonScreen = false);

// "What is the condition number?" on the lesson screen: position n (1-based)
// launches the n-th definition on its task form, hiding the lesson screen.
struct ConditionLaunch {
    const char *definition;
    const char *form; // instance name
};
const std::vector<ConditionLaunch> &conditionLaunches();

} // namespace vesk::lessonrow
