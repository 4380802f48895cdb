#pragma once
// The program's entry: calibration, the single-instance guard, the forms, the loop.
namespace vesk {

int runVesk(int argc, char **argv);
// Turns SIGTERM and SIGINT into an orderly quit of the event loop.
void quitOnTerminationSignals();

} // namespace vesk
