#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <optional>
#include <thread>
#include <vector>

#include "console/backend.h"

namespace test_support {

// Hands out keys and other events from a script; once the script runs out
// it answers Escape, so that any prompt and then the program itself wind up.
// A screen size in the script is taken by the screen as a window's would be.
class ScriptedBackend : public console::Backend {
public:
    ScriptedBackend() = default;
    ScriptedBackend(std::initializer_list<console::Key> keys) {
        for (const console::Key key : keys) {
            add(key);
        }
    }
    explicit ScriptedBackend(console::ScreenSize size) : size_(size) {}

    void add(console::Key key) { events_.push_back(Scripted{console::Event::of(key), {}}); }
    void add(console::Event event) { events_.push_back(Scripted{event, {}}); }
    // The window takes this size: the screen follows and a resize is read.
    void add_resize(console::ScreenSize size) {
        events_.push_back(Scripted{console::Event::resized(), size});
    }

    console::ScreenSize screen_size() const override { return size_; }

    console::Event read_event(console::Screen& screen,
                              std::optional<std::chrono::milliseconds> /*wait*/) override {
        cells_written_at_read_.push_back(screen.cells_written());
        screen.clear_scroll_log();
        if (events_.empty()) {
            screen_at_script_end_ = screen;
            ++reads_past_script_;
            return console::Event::of(console::escape_key);
        }
        const Scripted next = events_.front();
        events_.pop_front();
        if (next.event.kind == console::Event::Kind::resize) {
            screen.resize(next.size);
        }
        return next.event;
    }

    void terminate(console::Screen&) override { terminated_ = true; }
    bool input_ended() const override { return reads_past_script_ > 0; }

    // A wait goes on for the time asked, until waits have taken
    // `cancel_after_milliseconds` in all, if the test set it: as if Escape
    // came then.
    bool cancelled_within(int milliseconds) override {
        if (cancel_after_milliseconds >= 0 && waited_ >= cancel_after_milliseconds) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        waited_ += milliseconds;
        return false;
    }
    int cancel_after_milliseconds = -1;

    // Screen cells written before each read_key, in order.
    const std::vector<std::uint64_t>& cells_written_at_read() const {
        return cells_written_at_read_;
    }
    // Cells written between read `n` and read `n` + 1.
    std::uint64_t cells_written_after_read(std::size_t n) const {
        return cells_written_at_read_.at(n + 1) - cells_written_at_read_.at(n);
    }
    int reads_past_script() const { return reads_past_script_; }
    // The screen as it stood when a read went past the script, before the
    // Escape handed out there was acted on (the quit blanks the status row).
    const console::Screen& screen_at_script_end() const { return screen_at_script_end_; }
    bool terminated() const { return terminated_; }

private:
    struct Scripted {
        console::Event event;
        console::ScreenSize size;
    };
    console::ScreenSize size_{};
    std::deque<Scripted> events_;
    std::vector<std::uint64_t> cells_written_at_read_;
    console::Screen screen_at_script_end_;
    int reads_past_script_ = 0;
    int waited_ = 0;
    bool terminated_ = false;
};

}  // namespace test_support
