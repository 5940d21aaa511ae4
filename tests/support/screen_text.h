#pragma once

#include <string>

#include "console/screen/screen.h"
#include "scripted_backend.h"

namespace test_support {

// The characters of one row of a screen, as bytes.
inline std::string screen_row_text(const console::Screen& screen, int row) {
    std::string text;
    for (int column = 0; column < console::Screen::columns; ++column) {
        text += static_cast<char>(screen.cell(row, column).character);
    }
    return text;
}

// The status row as the loop showed it while waiting after the script's keys.
inline std::string status_row_shown(const ScriptedBackend& backend) {
    return screen_row_text(backend.screen_at_script_end(), 24);
}

}  // namespace test_support
