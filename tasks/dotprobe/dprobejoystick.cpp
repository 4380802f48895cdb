/*
 * Polls the first SDL joystick lazily. read() initialises SDL's joystick subsystem on first use,
 * opens device 0 when none is open, and returns either the held buttons as a bit mask or a result
 * code. close(), which the destructor also runs, releases both the device and the subsystem, so a
 * later read() starts over.
 */
#include "tasks/dotprobe/dprobejoystick.h"

#include <SDL.h>

#include <algorithm>

namespace vesk::dprobe {

// Any code not listed, kJoyOk included, maps to an empty string.
QString joystickErrorText(int code) {
    switch (code) {
    case kJoyBadDevice:
        return QStringLiteral("Bad Device ID ");
    case kJoyNotPresent:
        return QStringLiteral("No joystick is present");
    case kJoyInvalidParameters:
        return QStringLiteral("Invalid parameters ");
    case kJoyParametersInvalid:
        return QStringLiteral("The joystick, parameters are invalid");
    case kJoyUnplugged:
        return QStringLiteral("Joystick is unplugged");
    default:
        return {};
    }
}

Joystick::~Joystick() {
    close();
}

void Joystick::close() {
    if (device_) SDL_JoystickClose(static_cast<SDL_Joystick *>(device_));
    device_ = nullptr;
    if (initialised_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    initialised_ = false;
}

JoyReading Joystick::read() {
    if (!initialised_) {
        // The hint is set before initialising so that button states keep updating while the window
        // is not focused.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        // A failed init is reported as kJoyBadDevice and leaves initialised_ false, so the next
        // read tries again.
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return {kJoyBadDevice, 0};
        initialised_ = true;
    }
    SDL_JoystickUpdate();
    auto *j = static_cast<SDL_Joystick *>(device_);
    // A device that was detached is closed and forgotten. This read reports kJoyUnplugged, and the
    // next read tries to open joystick 0 afresh.
    if (j && !SDL_JoystickGetAttached(j)) {
        SDL_JoystickClose(j);
        device_ = nullptr;
        return {kJoyUnplugged, 0};
    }
    if (!j) {
        if (SDL_NumJoysticks() < 1) return {kJoyNotPresent, 0};
        j = SDL_JoystickOpen(0);
        if (!j) return {kJoyNotPresent, 0};
        device_ = j;
        // The device is updated again right after opening, so the first reading shows the current
        // buttons.
        SDL_JoystickUpdate();
    }
    JoyReading r;
    // The count is capped at 32 so every bit fits the mask; a pad with 40 buttons reports only
    // buttons 1 to 32.
    const int buttons = std::min(SDL_JoystickNumButtons(j), 32);
    for (int b = 0; b < buttons; ++b)
        if (SDL_JoystickGetButton(j, b)) r.buttons |= 1u << b;
    return r;
}

} // namespace vesk::dprobe
