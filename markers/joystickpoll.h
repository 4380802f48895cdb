#pragma once
// The bench's joystick check, with no widget: joystick 0 read through SDL2 with
// every field the multimedia joystick call reports, as lines of text.
#include <QStringList>

struct _SDL_Joystick;

namespace vesk::markers {

constexpr int kJoystickPollMs = 100;
// Result codes of the multimedia joystick call.
constexpr int JOYERR_NOERROR = 0;
constexpr int JOYERR_NOJOYSTICK = 6;  // no joystick is present
constexpr unsigned kJoyInfoSize = 52; // bytes of the joystick record
constexpr unsigned JOY_RETURNALL = 0xFF;
constexpr unsigned kPovCentered = 65535;

// One reading, as the multimedia joystick call fills it.
struct JoyInfo {
    int result = JOYERR_NOJOYSTICK;
    unsigned dwSize = kJoyInfoSize, dwFlags = JOY_RETURNALL;
    unsigned x = 32768, y = 32768, z = 32768, r = 32768, u = 32768, v = 32768;
    unsigned buttons = 0, buttonNumber = 0, pov = kPovCentered;
};

// The text of a result code.
QString joystickResultText(int result);
// The lines the Devices page lists for one reading.
QStringList joystickLines(const JoyInfo &info);

class JoystickPoll {
  public:
    JoystickPoll() = default;
    ~JoystickPoll();
    JoystickPoll(const JoystickPoll &) = delete;
    JoystickPoll &operator=(const JoystickPoll &) = delete;
    // Takes the joystick subsystem for the poll; gives it back on stop.
    void start();
    void stop();
    bool running() const { return running_; }
    // Reads joystick 0 now (opening it when it has appeared).
    JoyInfo read();

  private:
    _SDL_Joystick *stick_ = nullptr;
    bool running_ = false;
};

} // namespace vesk::markers
