#pragma once

#include <cerrno>
#include <chrono>
#include <optional>

#include "console/files/cancel_watch.h"
#include "console/keys/event.h"
#include "console/process/child_program.h"
#include "console/screen/screen.h"

namespace console {

// Where the in-memory screen is shown and where keys come from: a real
// terminal, or a script in the tests. Its keys and signals are also what may
// cut a long wait short.
class Backend : public CancelWatch {
public:
    virtual ~Backend() = default;

    // The size the program's screen starts with.
    virtual ScreenSize screen_size() const { return ScreenSize{}; }

    // Shows the screen as it now stands, then waits for an event: a key, a
    // mouse report, a new window size (the screen has taken it when this
    // returns), or, with a `wait`, the end of that time with nothing come.
    // Once input has ended for good (a hang-up, a terminating signal) it
    // returns Escape, so that whatever is waiting winds up through the
    // program's own way out. A backend whose events never keep it waiting
    // answers at once.
    virtual Event read_event(Screen& screen, std::optional<std::chrono::milliseconds> wait) = 0;

    // The program ends: show the final screen and hand the terminal back.
    virtual void terminate(Screen& screen) = 0;

    // Something besides the screen may have reached the display (a file the
    // user wrote may be the terminal itself): show it whole next time.
    virtual void invalidate() {}

    // Whether mouse reports are wanted from now on.
    virtual void want_mouse(bool /*wanted*/) {}

    // Input has ended for good: every read_key from now on answers Escape.
    virtual bool input_ended() const { return false; }

    // Hands the terminal to another program as it was found, waits for the
    // program, takes the terminal back and shows the whole screen again.
    // Where there is no terminal to hand over, nothing runs.
    virtual ProgramEnd run_program(Screen& /*screen*/, const ProgramRun& /*run*/) {
        return ProgramEnd{ProgramEnd::Kind::not_started, ENOTTY};
    }
};

}  // namespace console
