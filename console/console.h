#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "console/backend.h"
#include "console/files/file_service.h"
#include "console/keys/event.h"
#include "console/keys/key.h"
#include "console/screen/box.h"
#include "console/screen/screen.h"

namespace console {

// Everything a program does to the outside world: the screen, the keyboard,
// the mouse and the files. The screen is the in-memory model; the backend
// mirrors it.
class Console {
public:
    Console(Backend& backend, FileService& files)
        : screen_(backend.screen_size()), backend_(backend), files_(files) {}

    int rows() const { return screen_.rows(); }
    int columns() const { return screen_.columns(); }

    void set_cursor(int row, int column) { screen_.set_cursor(row, column); }
    Position get_cursor() const { return screen_.get_cursor(); }
    void put_cell(std::uint8_t character, std::uint8_t attribute, int count) {
        screen_.put_cell(character, attribute, count);
    }
    void teletype(std::uint8_t character) { screen_.teletype(character); }
    void scroll_up(int top, int left, int bottom, int right, int lines, std::uint8_t fill) {
        screen_.scroll_up(top, left, bottom, right, lines, fill);
    }
    void scroll_down(int top, int left, int bottom, int right, int lines, std::uint8_t fill) {
        screen_.scroll_down(top, left, bottom, right, lines, fill);
    }
    void print_dollar_string(const std::uint8_t* text) { screen_.print_dollar_string(text); }
    void put_character(char32_t character, std::uint8_t attribute, int count) {
        screen_.put_character(character, attribute, count);
    }
    int put_text(std::string_view text, std::uint8_t attribute, int width) {
        return screen_.put_text(text, attribute, width);
    }
    void restore_cell(int row, int column, const Cell& cell) {
        screen_.restore_cell(row, column, cell);
    }

    // The next event, whatever it is. A new window size is the caller's to
    // paint for: repaint_windows() paints every open window again.
    Event read_event() { return backend_.read_event(screen_, std::nullopt); }
    // A time-out event when nothing came within `wait`.
    Event read_event_within(std::chrono::milliseconds wait) {
        return backend_.read_event(screen_, wait);
    }
    // The next key, for a caller that wants keys alone: a press of the mouse
    // outside the window on top (see OpenWindow) is Escape, other mouse
    // reports pass unseen, and a new window size paints the open windows
    // again.
    Key read_key() {
        for (;;) {
            if (const std::optional<Key> key = key_of(read_event())) {
                return *key;
            }
        }
    }
    // Nothing when no key came within `wait`; as read_key otherwise.
    std::optional<Key> read_key_within(std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            const Event event = read_event_within(std::max(left, std::chrono::milliseconds{0}));
            if (event.kind == Event::Kind::time_out) {
                return std::nullopt;
            }
            if (const std::optional<Key> key = key_of(event)) {
                return *key;
            }
        }
    }

    // The windows open on the screen, bottom up, each by the function that
    // paints it whole (see OpenWindow): after a new window size each paints
    // itself again in turn, so a form keeps its place over a list laid out
    // for the new size.
    // A window with a `box` is one a press of the mouse outside leaves.
    void open_window(const std::function<void()>& paint, std::optional<Box> box = std::nullopt) {
        windows_.push_back(OpenedWindow{&paint, box});
    }
    void close_window(const std::function<void()>& paint) {
        std::erase_if(windows_, [&](const OpenedWindow& window) { return window.paint == &paint; });
    }
    void repaint_windows() {
        for (const OpenedWindow& window : windows_) {
            (*window.paint)();
        }
    }
    // Whether `event` is a press of the mouse outside the window on top, as
    // Escape would leave it.
    bool pressed_outside_window(const Event& event) const {
        return event.kind == Event::Kind::mouse && event.mouse.action == Mouse::Action::press &&
               !windows_.empty() && windows_.back().box &&
               !windows_.back().box->contains(event.mouse.row, event.mouse.column);
    }
    // Whether mouse reports are wanted from now on (the program's terms say
    // at first).
    void want_mouse(bool wanted) { backend_.want_mouse(wanted); }
    void terminate() { backend_.terminate(screen_); }
    bool input_ended() const { return backend_.input_ended(); }
    ProgramEnd run_program(const ProgramRun& run) { return backend_.run_program(screen_, run); }

    std::optional<Handle> create_file(const char* name) { return files_.create_file(name); }
    std::optional<Handle> open_file_rw(const char* name) { return files_.open_file_rw(name); }
    void write_bytes(Handle handle, const std::uint8_t* data, std::size_t count) {
        files_.write_bytes(handle, data, count);
    }
    WriteFailure close_file(Handle handle) {
        WriteFailure failure = files_.close_file(handle, backend_);
        backend_.invalidate();
        return failure;
    }

    const Screen& screen() const { return screen_; }
    // The user's Escape and the signals that end the program, for a long
    // wait the caller runs itself (a print job with options of its own).
    CancelWatch& cancel_watch() { return backend_; }

private:
    struct OpenedWindow {
        const std::function<void()>* paint;
        std::optional<Box> box;
    };

    std::optional<Key> key_of(const Event& event) {
        if (event.is_key()) {
            return event.key;
        }
        if (pressed_outside_window(event)) {
            return escape_key;
        }
        if (event.kind == Event::Kind::resize) {
            repaint_windows();
        }
        return std::nullopt;
    }

    Screen screen_;
    Backend& backend_;
    FileService& files_;
    std::vector<OpenedWindow> windows_;
};

}  // namespace console
