/*
 * Pairs each menu text with the entry it stands for, then runs a modal window over the pairs until
 * one is taken or the user leaves. The painter and the key handler share the chosen index, the
 * first visible index and the result by reference: keys move the choice, and the next painting
 * scrolls after it. The answer is copied out of the chosen line, so the key handling does not
 * depend on the order of the lines.
 */
#include "tracker/screens/report_menu.h"

#include <algorithm>
#include <string>

#include "console/modal_loop.h"

#include "tracker/screens/list_choice.h"
#include "tracker/screens/questions.h"
#include "tracker/screens/screen_writer.h"

namespace tracker {

namespace {

constexpr int window_left = 22;
constexpr int window_right = 57;
constexpr std::size_t most_rows_shown = 19;

struct Line {
    std::string text;
    ReportEntry entry;
};

// The first and the last line are added whatever the designs, so the list is never empty and index
// 0 can be marked at once. The empty braces take the entry's defaults, which mean the list itself.
std::vector<Line> report_lines(const std::vector<ReportDesign>& designs) {
    std::vector<Line> lines;
    lines.push_back({"The list as it stands", {}});
    for (std::size_t index = 1; index < ready_report_count; ++index) {
        const auto report = static_cast<ReadyReport>(index);
        lines.push_back({std::string(report_title(report)), {ReportEntry::Kind::ready, report}});
    }
    for (std::size_t index = 0; index < designs.size(); ++index) {
        // The index counts within the designs given, not within the menu, so the caller must read
        // it against the same vector. The report named here just fills the field before it.
        lines.push_back(
            {designs[index].name, {ReportEntry::Kind::design, ReadyReport::list, index}});
    }
    lines.push_back({"Design a report...", {ReportEntry::Kind::new_design}});
    return lines;
}

}  // namespace

std::optional<ReportEntry> choose_report(console::Console& console, const Palette& palette,
                                         const std::vector<ReportDesign>& designs) {
    const std::vector<Line> lines = report_lines(designs);
    const std::size_t shown = std::min(lines.size(), most_rows_shown);
    // Two rows go to the frame. With 12 lines the top is (25 - 12 - 2) / 2 = 5 and the bottom 5 +
    // 12 + 1 = 18.
    const int top = (form_screen_rows - static_cast<int>(shown) - 2) / 2;
    const int bottom = top + static_cast<int>(shown) + 1;
    std::size_t chosen = 0;
    std::size_t first = 0;
    std::optional<ReportEntry> taken;
    const auto paint = [&] {
        draw_window(console, top, window_left, bottom, window_right, palette.window, "Reports");
        // Scrolls no further than the choice needs. With 19 rows shown from 0, choosing index 19
        // makes the first 19 - 19 + 1 = 1; choosing one above the first makes that one the first.
        first = std::min(first, chosen);
        if (chosen >= first + shown) {
            first = chosen - shown + 1;
        }
        for (std::size_t i = 0; i < shown; ++i) {
            const std::size_t index = first + i;
            const int row = top + 1 + static_cast<int>(i);
            const std::uint8_t attribute = index == chosen ? palette.selected : palette.window;
            console.set_cursor(row, window_left + 1);
            console.put_cell(' ', attribute, window_right - window_left - 1);
            write_text(console, row, window_left + 2,
                       within_columns(lines[index].text,
                                      static_cast<std::size_t>(window_right - window_left - 3)),
                       attribute);
        }
        console.set_cursor(top + 1 + static_cast<int>(chosen - first), window_left + 2);
    };
    const auto handle = [&](console::Key key) {
        // The end of input counts as Esc, or the loop would wait for keys that cannot come.
        if (console.input_ended() || key.character == console::character::escape) {
            return console::Modal::close;
        }
        if (key.character == console::character::enter) {
            taken = lines[chosen].entry;
            return console::Modal::close;
        }
        if (key.character == 0 && key.scan_code == console::scan::f1) {
            show_lines(console, palette, "Keys of the Reports menu",
                       {"Up, Down     the report above or below", "PgUp, PgDn   a window's worth",
                        "Home, End    the first or the last", "Enter        choose the report",
                        "Esc          back to the list"});
        } else if (key.character == 0) {
            chosen = moved_in_list(key.scan_code, chosen, lines.size(), shown);
        }
        return console::Modal::stay;
    };
    console::run_modal_on_keys(console, paint, handle,
                               console::Box{top, window_left, bottom, window_right});
    return taken;
}

}  // namespace tracker
