#pragma once
// The program's entry: calibration, the single-instance guard, the forms, the loop.
namespace vesk {

int runVesk(int argc, char **argv);
// Turns SIGTERM and SIGINT into an orderly end: see endOnTerminationSignal.
void quitOnTerminationSignals();
// What a termination signal does: every dialog, shown or still to come, is answered
// by its default (a file dialog chooses nothing), so a procedure that was waiting on
// one (the hub's closing procedure among them) finishes; then the windows close as
// if the participant closed them and the event loop ends.
void endOnTerminationSignal();
void answerDialogsByDefault();

} // namespace vesk
