#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/files/file_service.h"
#include "console/keys/key.h"
#include "console/screen/backend.h"
#include "console/screen/screen.h"

namespace console {

// Everything the viewer does to the outside world: the screen, the keyboard
// and the files. The screen is the in-memory model; the backend mirrors it.
class Console {
public:
    Console(Backend& backend, FileService& files) : backend_(backend), files_(files) {}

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

    Key read_key() { return backend_.read_key(screen_); }
    std::optional<Key> read_key_within(std::chrono::milliseconds wait) {
        return backend_.read_key_within(screen_, wait);
    }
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
    Screen screen_;
    Backend& backend_;
    FileService& files_;
};

}  // namespace console
