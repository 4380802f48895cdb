#pragma once
// Joystick 1 as the dot probe polls it: the buttons held now, or the result code
// of a failed read. SDL2's joystick API underneath; tests attach SDL's virtual
// joystick, which this reads like any other.
#include <QString>

namespace vesk::dprobe {

// Result codes of a read, with the texts the task shows for them.
constexpr int kJoyOk = 0;
constexpr int kJoyBadDevice = 2;
constexpr int kJoyNotPresent = 6;
constexpr int kJoyInvalidParameters = 11;
constexpr int kJoyParametersInvalid = 165;
constexpr int kJoyUnplugged = 167;
QString joystickErrorText(int code);

struct JoyReading {
    int result = kJoyOk;
    unsigned buttons = 0; // bit n-1 set while button n is held
};

class Joystick {
  public:
    Joystick() = default;
    ~Joystick();
    Joystick(const Joystick &) = delete;
    Joystick &operator=(const Joystick &) = delete;
    // Opens the first joystick when none is open, then reads its buttons.
    JoyReading read();
    void close();

  private:
    void *device_ = nullptr; // SDL_Joystick
    bool initialised_ = false;
};

} // namespace vesk::dprobe
