#pragma once

#include <termios.h>

namespace console {

// The terminal's mode, as found and as the programs want it: no echo, no line
// editing, no signal keys, no flow control, no output processing, 8-bit
// characters, a read returns as soon as one byte has come. Puts the mode it
// found back when it is destroyed, if it is still changed.
class TerminalModeGuard {
public:
    // Reads the mode of `terminal`.
    explicit TerminalModeGuard(int terminal);
    ~TerminalModeGuard();
    TerminalModeGuard(const TerminalModeGuard&) = delete;
    TerminalModeGuard& operator=(const TerminalModeGuard&) = delete;

    // False when `terminal` is no terminal whose mode can be read.
    bool ok() const { return ok_; }

    // The mode as found.
    const termios& saved() const { return saved_; }

    // Sets the programs' mode; false when the terminal refused it. Keys typed
    // before stay in the queue: they are commands too.
    bool enter_raw();
    // Puts back the mode as found; false when the terminal refused it.
    bool restore();

private:
    bool set(const termios& mode);

    int terminal_;
    bool ok_ = false;
    bool changed_ = false;
    termios saved_{};
};

}  // namespace console
