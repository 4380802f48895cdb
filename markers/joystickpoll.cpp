/*
 * Reads joystick 0 through SDL2 and reports it in the shape of the multimedia joystick record
 * JoyInfo, then turns one reading into the text lines the Devices page lists. start takes the SDL
 * joystick subsystem; read polls it, opening the first device when one appears and dropping it
 * when it is unplugged; stop, also run by the destructor, closes the device and gives the
 * subsystem back. Axes are shifted into an unsigned range, and the first hat becomes a direction
 * in hundredths of a degree.
 */
#include "markers/joystickpoll.h"

#include <SDL.h>
#include <algorithm>

namespace vesk::markers {

namespace {
// SDL axes run from -32768 to 32767; adding 32768 maps them to 0 to 65535, so -32768 gives 0 and a
// centred 0 gives 32768; an axis the device lacks reads as centred, 32768.
unsigned axis(SDL_Joystick *stick, int n) {
    return n < SDL_JoystickNumAxes(stick) ? static_cast<unsigned>(SDL_JoystickGetAxis(stick, n) + 32768)
                                          : 32768u;
}

// Hat direction in hundredths of a degree, clockwise from forward.
unsigned povOf(Uint8 hat) {
    // Centred and any other hat bit mix fall to default and report kPovCentered.
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return kPovCentered;
    }
}
} // namespace

// Codes without a text here give an empty string, so the first listed line is blank for them.
QString joystickResultText(int result) {
    switch (result) {
    case 0:
        return QStringLiteral("Joystick functioning ");
    case 2:
        return QStringLiteral("Bad Device ID ");
    case 6:
        return QStringLiteral("No joystick is present");
    case 11:
        return QStringLiteral("Invalid parameters ");
    case 165:
        return QStringLiteral("The joystick, parameters are invalid");
    case 167:
        return QStringLiteral("Joystick is unplugged");
    default:
        return QString();
    }
}

QStringList joystickLines(const JoyInfo &j) {
    QStringList out;
    out << joystickResultText(j.result);
    const auto add = [&out](const char *label, unsigned value) {
        out << QString::fromLatin1(label) + QString::number(value);
    };
    add("dwsize: ", j.dwSize);
    add("dwflags:        ", j.dwFlags);
    add("wXpos:          ", j.x);
    add("wYpos:          ", j.y);
    add("xZpos:          ", j.z);
    add("dwRpos:         ", j.r);
    add("dwUpos:         ", j.u);
    add("dwVpos:         ", j.v);
    add("wButtons:       ", j.buttons);
    add("dwButtonNumber: ", j.buttonNumber);
    add("dwPOV:          ", j.pov);
    // Only buttons 1 to 8 are named, although read can set bits for up to 32 buttons.
    for (int b = 0; b < 8; ++b)
        if (j.buttons & (1u << b)) out << QStringLiteral("Pressed button ") + QString::number(b + 1);
    return out;
}

JoystickPoll::~JoystickPoll() {
    stop();
}

void JoystickPoll::start() {
    // Calling start again while running does nothing, so the subsystem is taken only once per
    // start and stop pair.
    if (running_) return;
    running_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    // Joystick events are ignored because read pulls the state itself with SDL_JoystickUpdate
    // rather than through the event queue.
    if (running_) SDL_JoystickEventState(SDL_IGNORE);
}

void JoystickPoll::stop() {
    if (stick_) SDL_JoystickClose(stick_);
    stick_ = nullptr;
    // running_ is only true after a successful init, so stop releases the subsystem only when
    // start took it, and repeated stops are harmless.
    if (running_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    running_ = false;
}

JoyInfo JoystickPoll::read() {
    JoyInfo info;
    // Before start, or when no joystick is present, the default JoyInfo is returned, whose result
    // is JOYERR_NOJOYSTICK and whose axes are all centred.
    if (!running_) return info;
    SDL_JoystickUpdate();
    // An unplugged device is closed here so that the next check can open whichever joystick is now
    // at index 0.
    if (stick_ && !SDL_JoystickGetAttached(stick_)) {
        SDL_JoystickClose(stick_);
        stick_ = nullptr;
    }
    if (!stick_ && SDL_NumJoysticks() > 0) {
        stick_ = SDL_JoystickOpen(0);
        SDL_JoystickUpdate(); // a device just opened reports its state from the next update
    }
    if (!stick_) return info;
    info.result = JOYERR_NOERROR;
    info.x = axis(stick_, 0);
    info.y = axis(stick_, 1);
    info.z = axis(stick_, 2);
    info.r = axis(stick_, 3);
    info.u = axis(stick_, 4);
    info.v = axis(stick_, 5);
    // The cap of 32 keeps each 1u << b shift inside the 32-bit button mask.
    const int buttons = std::min(SDL_JoystickNumButtons(stick_), 32);
    for (int b = 0; b < buttons; ++b)
        if (SDL_JoystickGetButton(stick_, b)) {
            info.buttons |= 1u << b;
            ++info.buttonNumber;
        }
    if (SDL_JoystickNumHats(stick_) > 0) info.pov = povOf(SDL_JoystickGetHat(stick_, 0));
    return info;
}

} // namespace vesk::markers
