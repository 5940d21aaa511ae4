#pragma once

#include <cstdint>

#include "console/keys/key.h"

namespace console {

// Modifier keys held with a key or a mouse report, as bits.
namespace modifier {
inline constexpr std::uint8_t shift = 1;
inline constexpr std::uint8_t alt = 2;
inline constexpr std::uint8_t ctrl = 4;
}  // namespace modifier

// A mouse report: what the mouse did, over which cell (0-based), with which
// modifiers held.
struct Mouse {
    enum class Action : std::uint8_t { press, release, drag, wheel_up, wheel_down };
    enum class Button : std::uint8_t { left, middle, right, none };

    Action action = Action::press;
    Button button = Button::left;
    int row = 0;
    int column = 0;
    std::uint8_t modifiers = 0;

    friend bool operator==(const Mouse&, const Mouse&) = default;
};

// What the program waits for: a key, a mouse report, a new window size (the
// screen has already taken it), or the end of a wait with nothing come.
struct Event {
    enum class Kind : std::uint8_t { key, mouse, resize, time_out };

    Kind kind = Kind::key;
    Key key{};
    Mouse mouse{};

    static constexpr Event of(Key pressed) { return Event{Kind::key, pressed, {}}; }
    static constexpr Event of(Mouse reported) { return Event{Kind::mouse, {}, reported}; }
    static constexpr Event resized() { return Event{Kind::resize, {}, {}}; }
    static constexpr Event timed_out() { return Event{Kind::time_out, {}, {}}; }

    bool is_key() const { return kind == Kind::key; }
    bool is_key(Key wanted) const { return kind == Kind::key && key == wanted; }

    friend bool operator==(const Event&, const Event&) = default;
};

}  // namespace console
