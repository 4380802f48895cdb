#pragma once
// Ctrl-C, SIGTERM, a closed console (SIGHUP) and a closed output pipe (SIGPIPE). Outside a
// recording they end the program at once, as by default; while a recording runs they only ask it to
// stop, so the loop can close the output file with every line written so far.
namespace streamtap {

void installStopHandlers();
// While on, a stop signal is only noted (see stopSignal()).
void deferStopSignals(bool on);
// The stop signal received while deferring, or 0.
int stopSignal();
// Ends the program as the signal would have (the parent sees the signal, not an exit code).
void endBySignal(int signal);

} // namespace streamtap
