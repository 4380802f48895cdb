/*
 * Keeps two sig_atomic_t flags. While `deferring` is 0, a stop signal restores its default action
 * and raises itself again; while it is 1, the signal number is only stored for stopSignal().
 * endBySignal does the same re-raise outside a handler.
 */
#include "streamtap/stopsignal.h"

#include <csignal>

namespace streamtap {

namespace {
volatile std::sig_atomic_t deferring = 0;
volatile std::sig_atomic_t received = 0;

extern "C" void onStopSignal(int signal) {
    if (!deferring) {
        // The default is restored first, so the raise is not caught again by this handler.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    received = signal;
}

constexpr int kStopSignals[] = {
    SIGINT,
    SIGTERM,
#ifdef SIGHUP
    SIGHUP,
#endif
#ifdef SIGPIPE
    SIGPIPE,
#endif
};
} // namespace

void installStopHandlers() {
    for (const int signal : kStopSignals)
        std::signal(signal, onStopSignal);
}

void deferStopSignals(bool on) {
    deferring = on ? 1 : 0;
}

int stopSignal() {
    return received;
}

void endBySignal(int signal) {
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace streamtap
