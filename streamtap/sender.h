#pragma once
// Send mode: publishes the synthetic EEG and its markers until an error ends it.
#include "streamtap/console.h"

#include <cstdio>

namespace streamtap {

// Chunks of 10 samples every 10 ms on a monotonic clock, a marker with the first chunk and every
// 1000th after it. On an error prints "Got an exception: " and the library's text to `err`, waits
// for a line of input and returns 0.
int runSendMode(const StartItems &items, LineInput &in, std::FILE *out, std::FILE *err);

} // namespace streamtap
