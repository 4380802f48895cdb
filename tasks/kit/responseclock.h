#pragma once
// The reaction-time clock of a trial and the gate every response passes: a
// response earlier than the floor after the clock started is ignored (a press
// queued during the presentation arrives at a reaction time of about 0 and so is
// never counted). Reads the replaceable clock.
#include <QString>
#include <cstdint>
#include <optional>

namespace vesk::kit {

constexpr double kResponseFloorMs = 20.0;

class ResponseClock {
  public:
    explicit ResponseClock(double floorMs = kResponseFloorMs) : floorMs_(floorMs) {}
    void start();
    void stop() { running_ = false; }
    bool running() const { return running_; }
    double elapsedMs() const;
    // The reaction time of a response now, or nothing when the clock is not
    // running or the response is under the floor (the clock keeps running).
    std::optional<double> take();
    int64_t startCounter() const { return start_; }

  private:
    double floorMs_;
    int64_t start_ = 0;
    bool running_ = false;
};

// Keys as tasks see them: the key code, whether it came from the numeric keypad
// (the keypad modifier tells "1" on the keypad from "1" on the main row), and
// whether it is an auto-repeat of a held key, and the text it types ("" for
// keys that type nothing, such as Shift or Caps Lock alone).
struct KeyPress {
    int key = 0;
    bool keypad = false;
    bool autoRepeat = false;
    QString text = {};
    Qt::KeyboardModifiers modifiers = {}; // held with the key (keypad flag aside)
    bool is(int k, bool onKeypad) const { return key == k && keypad == onKeypad; }
};

enum class MouseButton { Left = 1, Right = 2, Middle = 3, Other = 0 };

} // namespace vesk::kit
