#pragma once
// Joystick 1 through SDL2's joystick API: acquired for a run and released after
// it, read by polling (the form polls every few ms on its own thread), reporting a
// new state only when the position or the buttons changed. Positions are 0 ... 65535
// per axis (0 = left / pushed away), buttons as flags (bit 0 = button 1).
#include <QString>
#include <optional>

struct _SDL_Joystick;

namespace vesk::aat {

struct StickState {
    int x = 32768;
    int y = 32768;
    int buttons = 0;
    bool operator==(const StickState &) const = default;
};

class Joystick {
  public:
    Joystick() = default;
    ~Joystick();
    Joystick(const Joystick &) = delete;
    Joystick &operator=(const Joystick &) = delete;

    // Opens the first joystick. False (with `error()`) when there is none.
    bool acquire();
    void release();
    bool acquired() const { return joystick_ != nullptr; }
    const QString &error() const { return error_; }

    // Reads the device; the new state when it differs from the last one read.
    std::optional<StickState> poll();
    const StickState &state() const { return last_; }

  private:
    StickState read() const;
    _SDL_Joystick *joystick_ = nullptr;
    bool subsystem_ = false;
    StickState last_;
    QString error_;
};

} // namespace vesk::aat
