#pragma once

#include <string_view>

#include "console/keys/key.h"
#include "console/screen/screen.h"

namespace console {

// What a program asks of the terminal's window, stated by the program in one
// place of its own: the console itself favours none.
struct ScreenTerms {
    // Named in the notice shown instead of the screen while the window is
    // smaller than `least` ("NAME needs a terminal of at least ...").
    std::string_view name;
    // The notice's last words, telling what still acts behind it.
    std::string_view notice_keys = "Esc quits.";
    // Besides Escape, the one key that acts while the notice shows (none
    // when its scan code is 0).
    Key notice_key{};
    ScreenSize least{24, 80};
    // The screen takes the window's size, never less than `least`, and
    // follows it when the window changes; otherwise it keeps `fixed`.
    bool whole_window = false;
    // A fixed screen taller than the window loses its top rows there, but
    // not the cursor's row.
    ScreenSize fixed{25, 80};
    // The screen is drawn on the terminal's alternate screen, and the
    // shell's lines come back as they were on leaving; otherwise the last
    // screen stays on the terminal after the program.
    bool alternate_screen = false;
    // The terminal reports the mouse's presses, releases, drags and wheel
    // while the program holds it (the program may change its mind while it
    // runs); otherwise the terminal keeps the mouse for selecting text.
    bool mouse = false;
};

}  // namespace console
