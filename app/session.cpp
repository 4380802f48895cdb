/*
 * Holds the single Session value; every setter changes it and then passes the new value to the one
 * registered observer, if there is one.
 */
#include "app/session.h"

namespace vesk {
namespace {
Session g_session;
SessionObserver g_observer = nullptr;
void changed() {
    if (g_observer) g_observer(g_session);
}
} // namespace

const Session &session() {
    return g_session;
}

void setSession(const Session &s) {
    g_session = s;
    changed();
}

void setSessionNumber(int number) {
    g_session.session = number;
    changed();
}

void setProgramme(int programme) {
    g_session.programme = programme;
    changed();
}

void setDeveloperMode(bool on) {
    g_session.developer = on;
    changed();
}

void setSessionObserver(SessionObserver observer) {
    g_observer = observer;
}

} // namespace vesk
