/*
 * Cuts the report's text into lines once, then shows a movable view of them until Esc or the end
 * of input. The view is two offsets, the top line and the left column: the key handler changes
 * them and the drawing reads them. The lines are never wrapped to the window, so a new window size
 * alters just how many rows and columns of them are visible. Row counts and limits are therefore
 * worked out from the console at each use and not stored.
 */
#include "tracker/screens/report_pager.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/modal_loop.h"
#include "tracker/rules/unicode_text.h"
#include "tracker/screens/questions.h"
#include "tracker/screens/screen_writer.h"

namespace tracker {

namespace {

constexpr int text_top = 1;
constexpr std::size_t column_step = 20;
constexpr std::uint8_t page_rule = 0xC4;

// A line of the pages; a form feed is a line of its own.
struct PagerLine {
    // Empty when the line is a page break, which is drawn as a rule without any text.
    std::string text;
    bool page_break = false;
};

// Newlines end a line and form feeds end a page. "a\n\fb\n\f" gives "a", a break and "b": the
// first feed finds no unfinished text and adds just the break, and the last one adds nothing. Two
// newlines in a row keep the empty line between them.
std::vector<PagerLine> pager_lines(std::string_view pages) {
    std::vector<PagerLine> lines;
    std::string current;
    for (std::size_t at = 0; at < pages.size(); ++at) {
        const char c = pages[at];
        if (c == '\n') {
            lines.push_back({std::move(current)});
            // A string that was moved from holds an unspecified value, so it is emptied before the
            // next line is gathered.
            current.clear();
        } else if (c == '\f') {
            if (!current.empty()) {
                lines.push_back({std::move(current)});
                current.clear();
            }
            // The last page's feed ends the report: nothing follows to break from.
            if (at + 1 < pages.size()) {
                lines.push_back({"", true});
            }
        } else {
            current += c;
        }
    }
    // Text after the last newline or feed still makes a line.
    if (!current.empty()) {
        lines.push_back({std::move(current)});
    }
    return lines;
}

class ReportPager {
public:
    ReportPager(console::Console& console, const Palette& palette, std::string_view title,
                std::string_view pages)
        : console_(console), palette_(palette), title_(title), lines_(pager_lines(pages)) {
        // Widths are measured in screen columns, not bytes, because the sideways limit is compared
        // with the console's columns.
        for (const PagerLine& line : lines_) {
            longest_ = std::max(longest_, text_width(line.text));
        }
    }

    // It fills the window, laid out again for a new size.
    void run() {
        console::run_modal_on_keys(
            console_, [this] { draw(); },
            [this](console::Key key) {
                if (console_.input_ended() || key.character == console::character::escape) {
                    return console::Modal::close;
                }
                if (key.character == 0 && key.scan_code == console::scan::f1) {
                    show_lines(console_, palette_, "Keys of the report",
                               {"Up, Down     a line", "PgUp, PgDn   a screen",
                                "Home, End    the first or the last page",
                                "Left, Right  sideways, for lines wider than the screen",
                                "Esc          back to the list"});
                } else if (key.character == 0) {
                    move(key.scan_code);
                }
                return console::Modal::stay;
            });
    }

private:
    // The highest top line that still fills the window: 100 lines in 22 text rows give 78. A
    // report that fits gives 0, which also keeps the unsigned subtraction from wrapping.
    std::size_t last_top() const {
        const auto rows = static_cast<std::size_t>(text_rows());
        return lines_.size() > rows ? lines_.size() - rows : 0;
    }

    // The offsets are unsigned, so each step back is tested before it is subtracted and stops at
    // 0. Steps down are held to last_top(). Home and End also return to the left edge.
    void move(std::uint8_t scan_code) {
        switch (scan_code) {
            case console::scan::up:
                top_ = top_ > 0 ? top_ - 1 : 0;
                return;
            case console::scan::down:
                top_ = std::min(top_ + 1, last_top());
                return;
            case console::scan::page_up:
                top_ = top_ > page_step() ? top_ - page_step() : 0;
                return;
            case console::scan::page_down:
                top_ = std::min(top_ + page_step(), last_top());
                return;
            case console::scan::home:
                top_ = 0;
                column_ = 0;
                return;
            case console::scan::end:
                top_ = last_top();
                column_ = 0;
                return;
            case console::scan::left:
                column_ = column_ > column_step ? column_ - column_step : 0;
                return;
            case console::scan::right:
                // Moves on while something lies beyond the right edge. With a longest line of 132
                // in 80 columns the offset goes 20, 40, 60 and stops there, since 60 + 80 is past
                // 132.
                if (column_ + static_cast<std::size_t>(console_.columns()) < longest_) {
                    column_ += column_step;
                }
                return;
            default:
                return;
        }
    }

    void draw() {
        clear_row(console_, 0, palette_.top_row);
        write_text(console_, 0, 1, title_, palette_.top_row);
        const std::string place =
            "Line " + std::to_string(lines_.empty() ? 0 : top_ + 1) + " of " +
            std::to_string(lines_.size()) +
            (column_ > 0 ? "  Column " + std::to_string(column_ + 1) : std::string());
        // Set against the right edge with one blank cell after it. The text is plain ASCII, so its
        // size in bytes is its width.
        write_text(console_, 0, console_.columns() - 1 - static_cast<int>(place.size()), place,
                   palette_.top_row);
        for (int i = 0; i < text_rows(); ++i) {
            const std::size_t index = top_ + static_cast<std::size_t>(i);
            const int row = text_top + i;
            clear_row(console_, row, palette_.list);
            // Reached when the report is shorter than the window, or when the window has grown
            // while the view stood near the end. The row was cleared first, so nothing of the
            // earlier drawing stays on it.
            if (index >= lines_.size()) {
                continue;
            }
            const PagerLine& line = lines_[index];
            // The rule ignores the sideways offset and spans the window; a line that ends left of
            // the offset stays blank.
            if (line.page_break) {
                console_.set_cursor(row, 0);
                console_.put_cell(page_rule, palette_.heads, console_.columns());
            } else if (column_ < text_width(line.text)) {
                // Scrolled by columns, never into the middle of a character.
                const std::string_view text = line.text;
                write_text(console_, row, 0, text.substr(bytes_within_width(text, column_)),
                           palette_.list);
            }
        }
        clear_row(console_, key_row(), palette_.key_line);
        int column = 0;
        // One cell separates a key from its label and two separate the pairs: "Esc" stands at 0,
        // "Back" at 4 and the next key at 10.
        for (const auto& [key, label] :
             {std::pair{"Esc", "Back"}, std::pair{"Up Down", "Line"},
              std::pair{"PgUp PgDn", "Page"}, std::pair{"Home End", "First, last"},
              std::pair{"Left Right", "Across"}}) {
            write_text(console_, key_row(), column, key, palette_.key_name);
            column += static_cast<int>(std::string_view(key).size()) + 1;
            write_text(console_, key_row(), column, label, palette_.key_line);
            column += static_cast<int>(std::string_view(label).size()) + 2;
        }
        console_.set_cursor(key_row(), 0);
    }

    // The pages fill the window between the top row and the key line.
    int text_rows() const { return console_.rows() - 2; }
    int key_row() const { return console_.rows() - 1; }
    // One line less than the window shows, so the line at the edge stays in view as a guide: 22
    // text rows move by 21.
    std::size_t page_step() const { return static_cast<std::size_t>(text_rows() - 1); }

    // The console and the palette are borrowed and must outlive the pager. The title and the lines
    // are its own copies, so the views passed in are needed just during construction.
    console::Console& console_;
    const Palette& palette_;
    std::string title_;
    std::vector<PagerLine> lines_;
    std::size_t longest_ = 0;
    std::size_t top_ = 0;
    std::size_t column_ = 0;
};

}  // namespace

// The pager lives for this one call, so a report always opens at its first line and column.
void show_report_pages(console::Console& console, const Palette& palette, std::string_view title,
                       std::string_view pages) {
    ReportPager(console, palette, title, pages).run();
}

}  // namespace tracker
