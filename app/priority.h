#pragma once
// The "real-time priority class" of the tasks: the lowest nice value this process
// may set, under the normal scheduler (a spinning real-time-scheduled thread is
// throttled by the kernel for tens of milliseconds, which would land inside waits).
namespace vesk {

struct PriorityState {
    int nice = 0;
};

PriorityState currentPriority();
// Returns the nice value reached.
int raiseToRealtimePriority();
void restorePriority(const PriorityState &state);

} // namespace vesk
