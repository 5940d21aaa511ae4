/*
 * Shows a window of labelled rows and lets the user step each through its choices until Enter or
 * Esc. run_choice_form() builds a ChoiceForm for the one call; run() gives the modal loop a
 * drawing step and a key handler, and act_on() moves place_ or changes the row it stands on. The
 * caller's rows are changed in place, so they keep the changes after Esc too, and only the false
 * result tells the caller.
 */
#include "tracker/screens/choice_form.h"

#include <algorithm>

#include "console/modal_loop.h"
#include "tracker/screens/form_keys.h"
#include "tracker/screens/screen_writer.h"

namespace tracker {

namespace {

constexpr int window_left = 8;
constexpr int window_right = 71;
constexpr int choice_column = 24;
// 71 - 24 - 2 = 45: the field fills columns 24 to 68 and leaves two blank before the border at 71.
constexpr int choice_width = window_right - choice_column - 2;

class ChoiceForm {
public:
    // The window is five lines taller than its rows: two borders, a blank line above and below the
    // choices, and the line of keys. Half of what the screen has left goes above it.
    ChoiceForm(console::Console& console, const Palette& palette, std::string_view title,
               std::vector<ChoiceRow>& rows)
        : console_(console),
          palette_(palette),
          title_(title),
          rows_(rows),
          top_((form_screen_rows - static_cast<int>(rows.size()) - 5) / 2) {}

    bool run() {
        bool taken = false;
        const auto handle = [&](console::Key key) {
            // The end of input closes the window as Esc does, with `taken` still false, since no
            // further key could close it.
            if (console_.input_ended() || key.character == console::character::escape) {
                return console::Modal::close;
            }
            return on_form_key(
                console_, palette_, key, {"Keys of this window", help_lines},
                [&] {
                    taken = true;
                    return true;
                },
                [this](console::Key other) { act_on(other); });
        };
        console::run_modal_on_keys(
            console_,
            [this] {
                draw_frame();
                draw_rows();
            },
            handle, console::Box{top_, window_left, bottom(), window_right});
        return taken;
    }

private:
    static std::vector<std::string> help_lines() {
        return {"Up, Down, Tab, Shift+Tab  the row above or below",
                "Space, Right             the next choice of the row",
                "Left                     the choice before", "Enter  go on", "Esc    leave"};
    }

    void act_on(console::Key key) {
        // The arrows count only without a character, because the keypad's digits share their scan
        // codes: an 8 typed with Num Lock on is not Up.
        const bool plain = key.character == 0;
        const std::size_t count = rows_.size();
        if (key.character == console::character::tab ||
            (plain && key.scan_code == console::scan::down)) {
            place_ = (place_ + 1) % count;
        } else if (plain &&
                   (key.scan_code == console::scan::tab || key.scan_code == console::scan::up)) {
            // Adding count first keeps the unsigned value from passing below zero: from row 0 of
            // 3, (0 + 3 - 1) % 3 is 2, the last row.
            place_ = (place_ + count - 1) % count;
        } else if (key.character == ' ' || (plain && key.scan_code == console::scan::right)) {
            change(+1);
        } else if (plain && key.scan_code == console::scan::left) {
            change(-1);
        }
    }

    void change(int step) {
        ChoiceRow& row = rows_[place_];
        const std::size_t count = row.choices.size();
        if (count == 0) {
            return;
        }
        // Only the sign of `step` counts. The remainder also brings a `chosen` past the end back
        // into range: with 3 choices, 7 goes to 2 on a step right and to 0 on a step left.
        row.chosen = step > 0 ? (row.chosen + 1) % count : (row.chosen + count - 1) % count;
    }

    int bottom() const { return top_ + static_cast<int>(rows_.size()) + 4; }

    void draw_frame() {
        draw_window(console_, top_, window_left, bottom(), window_right, palette_.window, title_);
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            write_text(console_, top_ + 2 + static_cast<int>(i), window_left + 3, rows_[i].label,
                       palette_.window);
        }
        write_text(console_, bottom() - 1, window_left + 3,
                   "Up Down move  Space Left Right change  Enter go  Esc leave  F1 help",
                   palette_.window);
    }

    void draw_rows() {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const int row = top_ + 2 + static_cast<int>(i);
            const std::uint8_t attribute = i == place_ ? palette_.selected : palette_.field;
            const ChoiceRow& choice = rows_[i];
            console_.set_cursor(row, choice_column);
            // Blanks the whole field first, so that a shorter choice leaves nothing of a longer
            // one behind. A `chosen` out of range shows as an empty field.
            console_.put_cell(' ', attribute, choice_width);
            if (choice.chosen < choice.choices.size()) {
                write_text(console_, row, choice_column + 1,
                           within_columns(choice.choices[choice.chosen],
                                          static_cast<std::size_t>(choice_width - 2)),
                           attribute);
            }
        }
        console_.set_cursor(top_ + 2 + static_cast<int>(place_), choice_column + 1);
    }

    console::Console& console_;
    const Palette& palette_;
    std::string_view title_;
    std::vector<ChoiceRow>& rows_;
    int top_;
    std::size_t place_ = 0;
};

}  // namespace

bool run_choice_form(console::Console& console, const Palette& palette, std::string_view title,
                     std::vector<ChoiceRow>& rows) {
    // act_on() takes remainders by the number of rows, so a form without rows must not open; it
    // counts as taken.
    if (rows.empty()) {
        return true;
    }
    return ChoiceForm(console, palette, title, rows).run();
}

}  // namespace tracker
