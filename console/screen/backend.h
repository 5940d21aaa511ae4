#pragma once

#include <cerrno>

#include "console/keys/key.h"
#include "console/screen/screen.h"
#include "console/terminal/child_program.h"

namespace console {

// Where the in-memory screen is shown and where keys come from: a real
// terminal, or a script in the tests.
class Backend {
public:
    virtual ~Backend() = default;

    // Shows the screen as it now stands, then waits for a key. Once input has
    // ended for good (a hang-up, a terminating signal) it returns Escape, so
    // that whatever is waiting winds up through the viewer's own way out.
    virtual Key read_key(Screen& screen) = 0;

    // The program ends: show the final screen and hand the terminal back.
    virtual void terminate(Screen& screen) = 0;

    // Something besides the screen may have reached the display (a file the
    // user wrote may be the terminal itself): show it whole next time.
    virtual void invalidate() {}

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
