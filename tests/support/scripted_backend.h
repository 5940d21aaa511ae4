#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <thread>
#include <vector>

#include "console/screen/backend.h"

namespace test_support {

// Hands out keys from a script; once the script runs out it answers Escape,
// so that any prompt and then the viewer itself wind up.
class ScriptedBackend : public console::Backend {
public:
    ScriptedBackend() = default;
    ScriptedBackend(std::initializer_list<console::Key> keys) : keys_(keys) {}

    void add(console::Key key) { keys_.push_back(key); }

    console::Key read_key(console::Screen& screen) override {
        cells_written_at_read_.push_back(screen.cells_written());
        screen.clear_scroll_log();
        if (keys_.empty()) {
            screen_at_script_end_ = screen;
            ++reads_past_script_;
            return console::escape_key;
        }
        const console::Key key = keys_.front();
        keys_.pop_front();
        return key;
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
    std::deque<console::Key> keys_;
    std::vector<std::uint64_t> cells_written_at_read_;
    console::Screen screen_at_script_end_;
    int reads_past_script_ = 0;
    int waited_ = 0;
    bool terminated_ = false;
};

}  // namespace test_support
