/*
 * Offers the saved filters in a modal window and returns the key of the one taken, or nothing.
 * Painting and key handling share the marked index by reference, while the entries are read in
 * place, so the saved filters must not change while the window is open. A filter can be taken by
 * marking it and pressing Enter or at once by its own key, and both ways end in the same result.
 */
#include "tracker/screens/saved_filter_list.h"

#include <string>

#include "console/modal_loop.h"

#include "tracker/screens/questions.h"
#include "tracker/screens/screen_writer.h"

namespace tracker {

namespace {

constexpr int window_left = 24;
constexpr int window_right = 55;

}  // namespace

std::optional<char> choose_saved_filter(console::Console& console, const Palette& palette,
                                        const SavedFilters& saved, std::string_view title) {
    const auto& entries = saved.entries();
    // Without this the window would open with no row to mark, and Enter would read an entry that
    // does not exist.
    if (entries.empty()) {
        return std::nullopt;
    }
    const int rows = static_cast<int>(entries.size());
    // Each filter gets a row and the window does not scroll. Five filters give a top of (25 - 5 -
    // 2) / 2 = 9 and a bottom of 15.
    const int top = (form_screen_rows - rows - 2) / 2;
    const int bottom = top + rows + 1;
    std::size_t chosen = 0;
    std::optional<char> taken;
    const auto paint = [&] {
        draw_window(console, top, window_left, bottom, window_right, palette.window, title);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const int row = top + 1 + static_cast<int>(i);
            const std::uint8_t attribute = i == chosen ? palette.selected : palette.window;
            console.set_cursor(row, window_left + 1);
            // The row is blanked across the inside first, so the bar of the marked filter reaches
            // from frame to frame however short the name.
            console.put_cell(' ', attribute, window_right - window_left - 1);
            write_text(console, row, window_left + 2,
                       std::string(1, entries[i].key) + "  " + entries[i].name, attribute);
        }
        // Writing the rows moves the cursor, so it is put on the marked row last.
        console.set_cursor(top + 1 + static_cast<int>(chosen), window_left + 2);
    };
    const auto handle = [&](console::Key key) {
        if (console.input_ended() || key.character == console::character::escape) {
            return console::Modal::close;
        }
        if (key.character == console::character::enter) {
            taken = entries[chosen].key;
            return console::Modal::close;
        }
        if (key.character == 0 && key.scan_code == console::scan::f1) {
            show_lines(console, palette, "Keys of the saved filters",
                       {"Up, Down         the filter above or below",
                        "A letter, digit  the filter of that key",
                        "Enter            the marked filter", "Esc              leave"});
        } else if (key.character == 0 && key.scan_code == console::scan::up && chosen > 0) {
            --chosen;
        } else if (key.character == 0 && key.scan_code == console::scan::down &&
                   chosen + 1 < entries.size()) {
            ++chosen;
        } else if (const SavedFilter* entry = saved.find(static_cast<char>(key.character))) {
            taken = entry->key;
            return console::Modal::close;
        }
        return console::Modal::stay;
    };
    console::run_modal_on_keys(console, paint, handle,
                               console::Box{top, window_left, bottom, window_right});
    return taken;
}

}  // namespace tracker
