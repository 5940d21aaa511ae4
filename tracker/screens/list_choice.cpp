/*
 * Runs a modal list window: paint draws the visible slice of the entries and handle turns keys
 * into a new mark, a taken entry or a close. The two lambdas share the mark, the first visible
 * entry and the result, so a key only changes these and the next paint shows it. The result stays
 * empty unless Enter sets it, which is how Esc and the end of input both come back as no choice.
 */
#include "tracker/screens/list_choice.h"

#include <algorithm>
#include <cctype>

#include "console/modal_loop.h"

#include "tracker/rules/unicode_text.h"
#include "tracker/screens/questions.h"
#include "tracker/screens/screen_writer.h"

namespace tracker {

namespace {

constexpr std::size_t most_rows = 16;
constexpr std::string_view mark_left = "\u25BA";   // a triangle pointing right
constexpr std::string_view mark_right = "\u25C4";  // and one pointing left

int window_width(std::string_view title, const std::vector<ListEntry>& entries, int columns) {
    std::size_t widest = text_width(title) + 4;
    for (const ListEntry& entry : entries) {
        // The 6 columns beside a label are a border, a mark and a blank on each side: a widest
        // label of 20 gives a window of 26, and painting cuts labels to the width less 6.
        widest = std::max(widest, text_width(entry.label) + 6);
    }
    return static_cast<int>(std::min(widest, static_cast<std::size_t>(columns - 4)));
}

// Looks from the entry below the mark round to the marked one itself, so pressing a letter again
// steps through the entries sharing it: with 5 entries and the mark on 3, the order is 4, 0, 1, 2,
// 3. Without a match the mark stays. Case is ignored and only the label's first byte is compared.
std::size_t first_starting_with(const std::vector<ListEntry>& entries, std::size_t after,
                                char32_t letter) {
    for (std::size_t step = 1; step <= entries.size(); ++step) {
        const std::size_t index = (after + step) % entries.size();
        const std::string& label = entries[index].label;
        if (!label.empty() && std::tolower(static_cast<unsigned char>(label.front())) ==
                                  std::tolower(static_cast<int>(letter))) {
            return index;
        }
    }
    return after;
}

}  // namespace

std::optional<std::size_t> choose_from_list(console::Console& console, const Palette& palette,
                                            std::string_view title,
                                            const std::vector<ListEntry>& entries,
                                            std::size_t chosen) {
    if (entries.empty()) {
        return std::nullopt;
    }
    // A mark past the end falls on the last entry; the empty list has been turned away above, so
    // the subtraction cannot wrap.
    chosen = std::min(chosen, entries.size() - 1);
    const std::size_t shown = std::min(entries.size(), most_rows);
    const int width = window_width(title, entries, console.columns());
    const int left = (console.columns() - width) / 2;
    const int right = left + width - 1;
    const int top = (form_screen_rows - static_cast<int>(shown) - 2) / 2;
    const int bottom = top + static_cast<int>(shown) + 1;
    const KeptRows beneath(console, top, bottom);
    std::size_t first = 0;
    std::optional<std::size_t> taken;
    const auto paint = [&] {
        draw_window(console, top, left, bottom, right, palette.window, title);
        // The window scrolls no further than the mark needs, first being kept from one paint to
        // the next. With 16 rows shown from entry 0, a mark on 16 moves first to 1; a mark above
        // first becomes first.
        first = std::min(first, chosen);
        if (chosen >= first + shown) {
            first = chosen - shown + 1;
        }
        for (std::size_t i = 0; i < shown; ++i) {
            const std::size_t index = first + i;
            const ListEntry& entry = entries[index];
            const int row = top + 1 + static_cast<int>(i);
            const std::uint8_t own = entry.attribute.value_or(palette.window);
            // An entry with its own colour keeps it even when marked, so there only the triangles
            // at the sides show the choice.
            const std::uint8_t attribute =
                index == chosen && !entry.attribute ? palette.selected : own;
            console.set_cursor(row, left + 1);
            // The whole inside of the row is blanked first, which also wipes the triangles of an
            // entry no longer marked.
            console.put_cell(' ', palette.window, width - 2);
            console.set_cursor(row, left + 2);
            console.put_cell(' ', attribute, width - 4);
            write_text(console, row, left + 3,
                       within_columns(entry.label, static_cast<std::size_t>(width - 6)), attribute);
            if (index == chosen) {
                write_text(console, row, left + 1, mark_left, palette.window);
                write_text(console, row, right - 1, mark_right, palette.window);
            }
        }
        console.set_cursor(top + 1 + static_cast<int>(chosen - first), left + 3);
    };
    const auto handle = [&](console::Key key) {
        if (console.input_ended() || key.character == console::character::escape) {
            return console::Modal::close;
        }
        if (key.character == console::character::enter) {
            taken = chosen;
            return console::Modal::close;
        }
        // Only printable ASCII gets here, which keeps the letter within the range std::tolower
        // accepts.
        if (key.character > ' ' && key.character < 0x7F) {
            chosen = first_starting_with(entries, chosen, key.character);
        } else if (key.character == 0 && key.scan_code == console::scan::f1) {
            show_lines(console, palette, "Keys of this list",
                       {"Up, Down     the entry above or below", "PgUp, PgDn   a window's worth",
                        "Home, End    the first or the last",
                        "A letter     the next entry starting with it",
                        "Enter        take the marked entry", "Esc          leave it as it was"});
        } else if (key.character == 0) {
            chosen = moved_in_list(key.scan_code, chosen, entries.size(), shown);
        }
        return console::Modal::stay;
    };
    console::run_modal_on_keys(console, paint, handle, console::Box{top, left, bottom, right});
    return taken;
}

std::size_t moved_in_list(std::uint8_t scan_code, std::size_t chosen, std::size_t count,
                          std::size_t shown) {
    // The list must not be empty: a count of 0 would wrap here to a huge last index.
    const std::size_t last = count - 1;
    switch (scan_code) {
        case console::scan::up:
            return chosen > 0 ? chosen - 1 : last;
        case console::scan::down:
            return chosen < last ? chosen + 1 : 0;
        case console::scan::page_up:
            // Compared before subtracting, as the indexes are unsigned: with 16 shown, PgUp from
            // 10 gives 0 and from 20 gives 4.
            return chosen > shown ? chosen - shown : 0;
        case console::scan::page_down:
            return std::min(chosen + shown, last);
        case console::scan::home:
            return 0;
        case console::scan::end:
            return last;
        default:
            return chosen;
    }
}

}  // namespace tracker
