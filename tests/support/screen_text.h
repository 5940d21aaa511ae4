#pragma once

#include <string>

#include "console/screen/screen.h"
#include "console/text/code_page_437.h"
#include "console/text/utf8.h"
#include "tests/support/scripted_backend.h"

namespace test_support {

// A cell's character as the code page 437 byte it was written as; '?' for one
// that code page lacks.
inline char cell_byte(const console::Cell& cell) {
    if (cell.character < 0x80) {
        return static_cast<char>(cell.character);
    }
    return static_cast<char>(console::code_page_437_byte(cell.character).value_or('?'));
}

// The characters of one row of a screen, as code page 437 bytes.
inline std::string screen_row_text(const console::Screen& screen, int row) {
    std::string text;
    for (int column = 0; column < screen.columns(); ++column) {
        text += cell_byte(screen.cell(row, column));
    }
    return text;
}

// One row of a screen as UTF-8: each cell's character and its zero-width
// ones, a wide character once.
inline std::string screen_row_utf8(const console::Screen& screen, int row) {
    std::string text;
    for (int column = 0; column < screen.columns(); ++column) {
        const console::Cell& cell = screen.cell(row, column);
        if (cell.character == console::Cell::wide_tail) {
            continue;
        }
        console::append_utf8(text, cell.character == 0 ? U' ' : cell.character);
        for (const char32_t mark : cell.marks) {
            if (mark != 0) {
                console::append_utf8(text, mark);
            }
        }
    }
    return text;
}

// The status row as the loop showed it while waiting after the script's keys.
inline std::string status_row_shown(const ScriptedBackend& backend) {
    return screen_row_text(backend.screen_at_script_end(), 24);
}

}  // namespace test_support
