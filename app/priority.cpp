#include "app/priority.h"

#include <cerrno>
#if defined(__unix__)
#include <sys/resource.h>
#endif

namespace vesk {

PriorityState currentPriority() {
#if defined(__unix__)
    errno = 0;
    const int n = getpriority(PRIO_PROCESS, 0);
    return {errno ? 0 : n};
#else
    return {};
#endif
}

int raiseToRealtimePriority() {
#if defined(__unix__)
    int current = currentPriority().nice;
    // Step down from -20 until the system lets us; unprivileged users usually stay put.
    for (int n = -20; n < current; ++n)
        if (setpriority(PRIO_PROCESS, 0, n) == 0) return n;
    return current;
#else
    return 0;
#endif
}

void restorePriority(const PriorityState &state) {
#if defined(__unix__)
    setpriority(PRIO_PROCESS, 0, state.nice);
#else
    (void)state;
#endif
}

} // namespace vesk
