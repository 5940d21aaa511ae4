#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "console/console.h"
#include "console/keys/event.h"
#include "console/screen/box.h"

namespace console {

// A window open on the screen for as long as this lives, painted whole by
// `paint`: when the terminal's window changes size, every open window paints
// itself again, bottom up. One with a `box` (the cells it covers) is left
// by a press of the mouse outside it, as by Escape.
class OpenWindow {
public:
    OpenWindow(Console& console, std::function<void()> paint, std::optional<Box> box = std::nullopt)
        : console_(console), paint_(std::move(paint)) {
        console_.open_window(paint_, box);
    }
    ~OpenWindow() { console_.close_window(paint_); }
    OpenWindow(const OpenWindow&) = delete;
    OpenWindow& operator=(const OpenWindow&) = delete;

    void paint() const { paint_(); }

private:
    Console& console_;
    const std::function<void()> paint_;
};

// What a window's handler makes of an event.
enum class Modal { stay, close };

// A window's loop: paints the window, then hands each key and mouse report to
// `handle` (an Event to a Modal) and paints again, until the handler closes
// the window or the input has ended (after the Escape that the end brings).
// A new window size paints every open window again, this one last. With a
// `box`, a press of the mouse outside it comes to the handler as Escape.
template <typename Handle>
void run_modal(Console& console, std::function<void()> paint, Handle&& handle,
               std::optional<Box> box = std::nullopt) {
    const OpenWindow window(console, std::move(paint), box);
    for (;;) {
        window.paint();
        Event event = console.read_event();
        while (event.kind == Event::Kind::resize) {
            console.repaint_windows();
            event = console.read_event();
        }
        if (console.pressed_outside_window(event)) {
            event = Event::of(escape_key);
        }
        if (handle(event) == Modal::close || console.input_ended()) {
            return;
        }
    }
}

// The same for a window that wants keys alone: `handle` takes a Key, and
// other mouse reports pass the window by.
template <typename Handle>
void run_modal_on_keys(Console& console, std::function<void()> paint, Handle&& handle,
                       std::optional<Box> box = std::nullopt) {
    run_modal(
        console, std::move(paint),
        [&handle](const Event& event) { return event.is_key() ? handle(event.key) : Modal::stay; },
        box);
}

}  // namespace console
