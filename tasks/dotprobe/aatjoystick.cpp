/*
 * Wraps the first SDL joystick: acquire starts the joystick subsystem, opens device 0 and takes a
 * first reading; poll updates SDL and hands back a state only when it differs from the last one.
 * Release closes the device and quits the subsystem; it runs at the start of acquire and in the
 * destructor, so repeated acquires do not stack up.
 */
#include "tasks/dotprobe/aatjoystick.h"

#include <SDL.h>
#include <algorithm>

namespace vesk::aat {

Joystick::~Joystick() {
    release();
}

bool Joystick::acquire() {
    release();
    error_.clear();
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        error_ = QString::fromUtf8(SDL_GetError());
        return false;
    }
    subsystem_ = true;
    // State is read by polling; no event queue fills up meanwhile.
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_JoystickUpdate();
    if (SDL_NumJoysticks() < 1 || !(joystick_ = SDL_JoystickOpen(0))) {
        error_ = SDL_NumJoysticks() < 1 ? QStringLiteral("No joystick is connected.")
                                        : QString::fromUtf8(SDL_GetError());
        // Undoes the subsystem start when no device can be opened.
        release();
        return false;
    }
    SDL_JoystickUpdate();
    // The first reading becomes the baseline, so the first poll reports only a real change.
    last_ = read();
    return true;
}

void Joystick::release() {
    if (joystick_) SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    subsystem_ = false;
}

StickState Joystick::read() const {
    StickState s;
    if (SDL_JoystickNumAxes(joystick_) >= 2) {
        // SDL axes run -32768 ... 32767; adding 32768 gives 0 ... 65535. With fewer than two axes
        // the centred default stays.
        s.x = SDL_JoystickGetAxis(joystick_, 0) + 32768;
        s.y = SDL_JoystickGetAxis(joystick_, 1) + 32768;
    }
    // At most buttons 1 and 2 are read, as bits 0 and 1.
    const int buttons = std::min(SDL_JoystickNumButtons(joystick_), 2);
    for (int b = 0; b < buttons; ++b)
        if (SDL_JoystickGetButton(joystick_, b)) s.buttons |= 1 << b;
    return s;
}

std::optional<StickState> Joystick::poll() {
    if (!joystick_) return std::nullopt;
    SDL_JoystickUpdate();
    const StickState now = read();
    if (now == last_) return std::nullopt;
    last_ = now;
    return now;
}

} // namespace vesk::aat
