#include "questions.h"

#include <algorithm>
#include <cctype>

#include "console/forms/field_editor.h"
#include "rules/unicode_text.h"
#include "screen_writer.h"

namespace tracker {

namespace {

constexpr int choices_shown = 15;

void draw_choices(console::Console& console, const Palette& palette, int bottom,
                  const std::vector<std::string>& choices, std::size_t chosen, std::size_t first) {
    const int rows = static_cast<int>(std::min<std::size_t>(choices.size(), choices_shown));
    const int top = bottom - rows - 1;
    draw_window(console, top, 10, bottom, 69, palette.window, "");
    for (int i = 0; i < rows; ++i) {
        const std::size_t index = first + static_cast<std::size_t>(i);
        const std::uint8_t attribute = index == chosen ? palette.selected : palette.window;
        console.set_cursor(top + 1 + i, 11);
        console.put_cell(' ', attribute, 58);
        write_text(console, top + 1 + i, 12, within_columns(choices[index], 56), attribute);
    }
}

}  // namespace

bool ask_yes_no(console::Console& console, const Palette& palette, int row,
                std::string_view question, bool when_input_ended) {
    clear_row(console, row, palette.message);
    const std::string text = std::string(question) + " (Y/N)";
    write_text(console, row, 1, text, palette.message);
    console.set_cursor(row, 1 + static_cast<int>(text_width(text)) + 1);
    for (;;) {
        const console::Key key = console.read_key();
        if (console.input_ended()) {
            return when_input_ended;
        }
        if (key.character == 'y' || key.character == 'Y') {
            return true;
        }
        if (key.character == 'n' || key.character == 'N' ||
            key.character == console::character::escape ||
            key.character == console::character::enter) {
            return false;
        }
    }
}

std::optional<char> ask_letter(console::Console& console, const Palette& palette, int row,
                               std::string_view question, std::string_view letters) {
    clear_row(console, row, palette.message);
    write_text(console, row, 1, question, palette.message);
    console.set_cursor(row, 1 + static_cast<int>(question.size()) + 1);
    for (;;) {
        const console::Key key = console.read_key();
        if (console.input_ended() || key.character == console::character::escape) {
            return std::nullopt;
        }
        const char typed = key.character < 0x80
                               ? static_cast<char>(std::toupper(static_cast<int>(key.character)))
                               : char{0};
        if (key.character != 0 && letters.find(typed) != std::string_view::npos) {
            return typed;
        }
    }
}

std::optional<std::string> ask_text(console::Console& console, const Palette& palette, int row,
                                    std::string_view prompt, std::string_view initial, int capacity,
                                    bool& insert_mode, const std::vector<std::string>& choices) {
    clear_row(console, row, palette.message);
    write_text(console, row, 1, prompt, palette.message);
    console::PromptField field(static_cast<std::uint8_t>(capacity));
    field.set_text(cells_of(initial));
    const int column = 2 + static_cast<int>(text_width(prompt));
    console::FieldEditor editor(console, field, insert_mode, palette.field,
                                console::Position{row, column},
                                console::FieldKeys{.home_end_move = true, .high_characters = true});
    std::size_t chosen = choices.size();  // none yet
    std::size_t first = 0;
    for (;;) {
        if (!choices.empty()) {
            draw_choices(console, palette, row - 1, choices, chosen, first);
        }
        editor.repaint();
        const console::Key key = console.read_key();
        if (key.character == console::character::escape) {
            return std::nullopt;
        }
        if (key.character == console::character::enter) {
            // A text the field could not show whole is given back as it was
            // unless the user typed over it.
            const auto typed = edited_text(initial, field.text());
            return typed ? *typed : typed_text(field.text());
        }
        const bool up = key.scan_code == console::scan::up && key.character == 0;
        const bool down = key.scan_code == console::scan::down && key.character == 0;
        if (!choices.empty() && (up || down)) {
            if (chosen == choices.size()) {
                chosen = up ? choices.size() - 1 : 0;
            } else if (up && chosen > 0) {
                --chosen;
            } else if (down && chosen + 1 < choices.size()) {
                ++chosen;
            }
            first = std::min(first, chosen);
            if (chosen >= first + choices_shown) {
                first = chosen - choices_shown + 1;
            }
            field.set_text(cells_of(choices[chosen]));
            editor.set_index(field.text_length());
            continue;
        }
        editor.edit(key);
    }
}

void show_lines(console::Console& console, const Palette& palette, std::string_view title,
                const std::vector<std::string>& lines) {
    // As tall and as wide as the window allows, with a margin round it.
    const int rows = static_cast<int>(
        std::min<std::size_t>(lines.size(), static_cast<std::size_t>(console.rows() - 5)));
    const int top = (console.rows() - rows - 2) / 2;
    const int right = console.columns() - 5;
    const auto width = static_cast<std::size_t>(right - 7);
    draw_window(console, top, 4, top + rows + 1, right, palette.window, title);
    for (int i = 0; i < rows; ++i) {
        write_text(console, top + 1 + i, 6,
                   within_columns(lines[static_cast<std::size_t>(i)], width), palette.window);
    }
    console.set_cursor(top + rows + 1, right);
    console.read_key();
}

}  // namespace tracker
