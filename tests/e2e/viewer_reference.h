#pragma once

// What the terminal must show: the viewer's own in-memory screen after the
// same keys, run on the same document, and a comparison of the two.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/text/code_page_437.h"
#include "tests/e2e/vterm_screen.h"
#include "tests/support/memory_files.h"
#include "tests/support/scripted_backend.h"
#include "viewer/document/image.h"
#include "viewer/main_loop.h"
#include "viewer/viewer.h"

namespace e2e {

// The viewer's own screen after the same keys, run in memory on the same
// document: what the terminal must show.
class Reference {
public:
    // The screen as the viewer waits for the key after `keys`; with `then_quit`,
    // the screen the program ends with after `keys` and Escape.
    explicit Reference(const std::vector<console::Key>& keys, bool then_quit = false) {
        for (const console::Key& key : keys) {
            backend_.add(key);
        }
        if (then_quit) {
            backend_.add(console::escape_key);
        }
        viewer::run_viewer(viewer_);
        screen_ = then_quit ? console_.screen() : backend_.screen_at_script_end();
    }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    const console::Screen& screen() const { return screen_; }

private:
    test_support::ScriptedBackend backend_;
    test_support::MemoryFiles files_;
    console::Console console_{backend_, files_};
    viewer::Viewer viewer_{console_, document::shipped_image(), document::shipped_banner()};
    console::Screen screen_;
};

inline std::string glyph(char32_t character) {
    return character == 0 ? " " : e2e::utf8(character);
}

// The terminal shows the model's rows from `first_row` on, glyphs and colours,
// with the cursor on the model's cursor.
inline ::testing::AssertionResult shows(const VtermScreen& terminal, const console::Screen& model,
                                        int first_row = 0, bool with_cursor = true) {
    const int rows = std::min(terminal.rows(), console::ScreenSize{}.rows - first_row);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < console::ScreenSize{}.columns; ++column) {
            const console::Cell want = model.cell(row + first_row, column);
            const e2e::ShownCell got = terminal.cell(row, column);
            if (got.glyph != glyph(want.character) || got.pc_attribute() != want.attribute) {
                return ::testing::AssertionFailure()
                       << "terminal cell " << row << "," << column << " shows '" << got.glyph
                       << "' (colours " << got.foreground << "/" << got.background
                       << ") where the screen holds U+" << std::hex
                       << static_cast<std::uint32_t>(want.character) << std::dec << " in attribute "
                       << int{want.attribute} << "\n"
                       << terminal.dump();
            }
        }
    }
    const console::Position cursor = model.get_cursor();
    if (with_cursor &&
        terminal.cursor() != e2e::CursorPosition{cursor.row - first_row, cursor.column}) {
        return ::testing::AssertionFailure()
               << "cursor at " << terminal.cursor().row << "," << terminal.cursor().column;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace e2e
