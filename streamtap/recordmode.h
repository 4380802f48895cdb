#pragma once
// Record mode from the resolves to the loop: finds the EEG and marker streams, opens their inlets,
// runs the optional stream survey and prompts, and records until a stop signal.
#include "streamtap/console.h"

#include <cstdio>

namespace streamtap {

// Returns the exit code. After a stop signal (see stopsignal.h) it returns 0 with everything closed;
// the caller then ends the program by that signal.
int runRecordMode(const StartItems &items, LineInput &in, std::FILE *out, std::FILE *err);

} // namespace streamtap
