#pragma once
// Record mode from the resolves to the loop: finds the EEG and marker streams, opens their inlets,
// runs the optional stream survey and prompts, and records until a stop signal.
#include "streamtap/console.h"

#include <cstdio>

namespace streamtap {

// Returns the exit code; a stop signal is returned as its negative number (the caller re-raises it).
int runRecordMode(const StartItems &items, LineInput &in, std::FILE *out, std::FILE *err);

} // namespace streamtap
