/*
 * Asks the user short questions on one screen row, for a yes or no, a letter, a text or a file's
 * name, and shows pages of lines in a window. Each question keeps its answer in local variables,
 * gives a painting and a key-handling closure over them to the console's modal loop, and returns
 * the answer once that loop closes. The file-name prompt goes through the prompt that insists on
 * an answer, which in turn repeats the plain text prompt. The text prompt opens the window of
 * lines for its help, so one modal loop can run inside another's key handler.
 */
#include "tracker/screens/questions.h"

#include <algorithm>
#include <cctype>

#include "console/files/file_names.h"
#include "console/forms/text_field.h"
#include "console/modal_loop.h"
#include "tracker/rules/unicode_text.h"
#include "tracker/screens/screen_writer.h"

namespace tracker {

namespace {

// The drawing, the scrolling and the box given to the modal loop share this limit, so that they
// agree on how high the choices' window is.
constexpr int choices_shown = 15;
// Where "Ins" or "Ovr" shows at the prompt row's end.
int mode_column(const console::Console& console) {
    // On 80 columns the mark starts at column 76 and its three letters end at 78, which leaves the
    // row's last column blank.
    return console.columns() - 4;
}

// The frame ends on row `bottom` and its height follows the number of choices: with bottom 22 and
// 20 choices, 15 rows are listed and the top edge is row 6. `first` must leave enough choices
// after it to fill those rows, as the index is not checked here. A `chosen` equal to the number of
// choices matches no row, so nothing is highlighted.
void draw_choices(console::Console& console, const Palette& palette, int bottom,
                  const std::vector<std::string>& choices, std::size_t chosen, std::size_t first) {
    const int rows = static_cast<int>(std::min<std::size_t>(choices.size(), choices_shown));
    const int top = bottom - rows - 1;
    draw_window(console, top, 10, bottom, 69, palette.window, "");
    for (int i = 0; i < rows; ++i) {
        const std::size_t index = first + static_cast<std::size_t>(i);
        const std::uint8_t attribute = index == chosen ? palette.selected : palette.window;
        console.set_cursor(top + 1 + i, 11);
        // Fills columns 11 to 68, the whole inside of the frame, so that the highlight is a full
        // bar however short the choice is. The text is cut to 56 cells to leave a blank at either
        // end.
        console.put_cell(' ', attribute, 58);
        write_text(console, top + 1 + i, 12, within_columns(choices[index], 56), attribute);
    }
}

// The arrows and Tab are listed just for prompts that react to them; the caller derives both flags
// from the arguments its key handler tests.
std::vector<std::string> prompt_help(bool with_choices, bool with_completion) {
    std::vector<std::string> lines{
        "Typing         replaces the value shown selected; a movement key keeps it",
        "Left, Right    move; Home, End (Ctrl-A, Ctrl-E) to the ends",
        "Backspace, Del remove a character",
        "Ctrl-U, Ctrl-K cut to the start, to the end",
        "Ctrl-W, Ctrl-Y cut the word before the cursor; put back what was cut",
        "Ins            insert or overtype (shown at the row's end)"};
    if (with_choices) {
        lines.emplace_back("Up, Down       the choices listed above");
    }
    if (with_completion) {
        lines.emplace_back("Tab            complete the file's name; ~ and $HOME are your home");
    }
    lines.emplace_back("Enter          the answer");
    lines.emplace_back("Esc            leave");
    return lines;
}

// A question's row, the whole of it: a press elsewhere leaves the question.
console::Box row_box(const console::Console& console, int row) {
    return console::Box{row, 0, row, console.columns() - 1};
}

// The answer starts as no, so a question closed without the handler setting it counts as no. N and
// Esc rely on this: they close without touching it. A key with no meaning here keeps the question
// open.
bool ask_yes_no_answer(console::Console& console, const Palette& palette, int row,
                       std::string_view question, std::string_view answers, bool on_enter,
                       bool when_input_ended) {
    const std::string text = std::string(question) + " (" + std::string(answers) + ")";
    bool answer = false;
    const auto paint = [&] {
        clear_row(console, row, palette.message);
        write_text(console, row, 1, text, palette.message);
        // One blank separates the cursor from the question: a text 20 cells wide covers columns 1
        // to 20 and the cursor goes to 22.
        console.set_cursor(row, 1 + static_cast<int>(text_width(text)) + 1);
    };
    const auto handle = [&](console::Key key) {
        // Tested before the key itself, so that whatever key value comes with the end of input
        // cannot decide the answer.
        if (console.input_ended()) {
            answer = when_input_ended;
        } else if (key.character == 'y' || key.character == 'Y') {
            answer = true;
        } else if (key.character == console::character::enter) {
            answer = on_enter;
        } else if (!(key.character == 'n' || key.character == 'N' ||
                     key.character == console::character::escape)) {
            return console::Modal::stay;
        }
        return console::Modal::close;
    };
    console::run_modal_on_keys(console, paint, handle, row_box(console, row));
    return answer;
}

}  // namespace

// Enter answers no here, whatever `when_input_ended` says; that value counts for the end of input
// alone.
bool ask_yes_no(console::Console& console, const Palette& palette, int row,
                std::string_view question, bool when_input_ended) {
    return ask_yes_no_answer(console, palette, row, question, "Y/N", false, when_input_ended);
}

bool ask_yes_no_or(console::Console& console, const Palette& palette, int row,
                   std::string_view question, bool on_enter) {
    return ask_yes_no_answer(console, palette, row, question, on_enter ? "Y/n" : "y/N", on_enter,
                             false);
}

// `letters` must be capitals, since the typed key is raised before the search: q typed against
// "PQ" gives Q. Other keys are ignored, and Esc or the end of input closes with the answer still
// empty.
std::optional<char> ask_letter(console::Console& console, const Palette& palette, int row,
                               std::string_view question, std::string_view letters) {
    std::optional<char> answer;
    const auto paint = [&] {
        clear_row(console, row, palette.message);
        write_text(console, row, 1, question, palette.message);
        console.set_cursor(row, 1 + static_cast<int>(text_width(question)) + 1);
    };
    const auto handle = [&](console::Key key) {
        if (console.input_ended() || key.character == console::character::escape) {
            return console::Modal::close;
        }
        // Only ASCII goes to toupper, whose behaviour is undefined for values outside an unsigned
        // char. Anything higher becomes a NUL, which stands for no letter, instead of being cut
        // down to a byte that might match one.
        const char typed = key.character < 0x80
                               ? static_cast<char>(std::toupper(static_cast<int>(key.character)))
                               : char{0};
        if (key.character != 0 && letters.find(typed) != std::string_view::npos) {
            answer = typed;
            return console::Modal::close;
        }
        return console::Modal::stay;
    };
    console::run_modal_on_keys(console, paint, handle, row_box(console, row));
    return answer;
}

// The field edits `text` in place, and the handler reads the answer from it. Code here that
// assigns `text` itself must call take_text afterwards, so that the field goes on from the new
// value.
std::optional<std::string> ask_text(console::Console& console, const Palette& palette, int row,
                                    std::string_view prompt, std::string_view initial, int capacity,
                                    console::FieldState& field_state,
                                    const std::vector<std::string>& choices,
                                    const Completion& complete) {
    std::string text(initial);
    // On 80 columns a prompt of 7 cells puts the field at column 9. With a capacity of 70 the
    // width is then min(70, 76 - 1 - 9) = 66, so the field ends at column 74 and a blank stands
    // before the mark.
    const int column = 2 + static_cast<int>(text_width(prompt));
    // A longer text scrolls in the room left of the mode's mark.
    const int width = std::min(capacity, mode_column(console) - 1 - column);
    console::TextField editor(console, text,
                              console::up_to_cells(static_cast<std::size_t>(capacity)), field_state,
                              palette.field, console::Position{row, column}, width);
    editor.enter();
    std::size_t chosen = choices.size();  // none yet
    std::size_t first = 0;
    std::optional<std::string> answer;
    // The order matters: drawing the choices moves the cursor and clearing the row wipes the
    // field, so the field is painted last.
    const auto paint = [&] {
        if (!choices.empty()) {
            draw_choices(console, palette, row - 1, choices, chosen, first);
        }
        clear_row(console, row, palette.message);
        write_text(console, row, 1, prompt, palette.message);
        write_text(console, row, mode_column(console), field_state.insert ? "Ins" : "Ovr",
                   palette.message);
        editor.repaint();
    };
    const auto handle = [&](console::Key key) {
        if (key.character == console::character::escape) {
            return console::Modal::close;
        }
        if (key.character == console::character::enter) {
            // Composed form makes equal-looking answers equal as bytes: an e followed by a
            // combining acute accent becomes the single character é.
            answer = in_nfc(text);
            return console::Modal::close;
        }
        if (key.character == 0 && key.scan_code == console::scan::f1) {
            show_lines(console, palette, "Keys of this prompt",
                       prompt_help(!choices.empty(), bool(complete)));
            return console::Modal::stay;
        }
        // Without a completer Tab falls through to the field like any other key. The text is
        // composed first, so the completer sees the same form that Enter would return.
        if (complete && key.character == console::character::tab) {
            text = complete(in_nfc(text));
            editor.take_text();
            return console::Modal::stay;
        }
        // An arrow carries no character. A key that does is left to the field even if it shares an
        // arrow's scan code, as the keypad's 8 and 2 do.
        const bool up = key.scan_code == console::scan::up && key.character == 0;
        const bool down = key.scan_code == console::scan::down && key.character == 0;
        if (!choices.empty() && (up || down)) {
            // The first press enters the list from the near end: Down takes the first choice, Up
            // the last. After that the ends stop the movement; it does not wrap round.
            if (chosen == choices.size()) {
                chosen = up ? choices.size() - 1 : 0;
            } else if (up && chosen > 0) {
                --chosen;
            } else if (down && chosen + 1 < choices.size()) {
                ++chosen;
            }
            // Scrolls just far enough to show the chosen row. With 20 choices, Up as the first
            // press chooses index 19 and `first` becomes 5, listing 5 to 19; moving up to index 4
            // then pulls `first` to 4.
            first = std::min(first, chosen);
            if (chosen >= first + choices_shown) {
                first = chosen - choices_shown + 1;
            }
            // The choice replaces whatever was typed, and can itself be edited before Enter; the
            // highlight stays on it meanwhile.
            text = choices[chosen];
            editor.take_text();
            return console::Modal::stay;
        }
        editor.edit(key);
        return console::Modal::stay;
    };
    // The choices' window stands on the rows above the prompt's.
    const int top =
        choices.empty()
            ? row
            : row - 2 - static_cast<int>(std::min<std::size_t>(choices.size(), choices_shown));
    // The top must match the one draw_choices computes: for row 24 and 3 choices both give 19,
    // with the window on rows 19 to 23.
    console::run_modal_on_keys(console, paint, handle,
                               console::Box{top, 0, row, console.columns() - 1});
    return answer;
}

// An empty string can still come back when the input has ended, since asking again would never
// stop; callers must be ready for it. Each round starts afresh from `initial`, so a default that
// was erased is offered again.
std::optional<std::string> ask_answer(console::Console& console, const Palette& palette, int row,
                                      std::string_view prompt, std::string_view initial,
                                      int capacity, console::FieldState& field_state,
                                      const std::vector<std::string>& choices,
                                      const Completion& complete) {
    for (;;) {
        auto answer = ask_text(console, palette, row, prompt, initial, capacity, field_state,
                               choices, complete);
        if (!answer || !answer->empty() || console.input_ended()) {
            return answer;
        }
    }
}

std::optional<std::string> ask_file_name(console::Console& console, const Palette& palette, int row,
                                         std::string_view prompt, std::string& last,
                                         console::FieldState& field_state,
                                         const std::vector<std::string>& choices,
                                         const std::string& folder) {
    // A long name scrolls in its field.
    constexpr int capacity = 1024;
    // Holding `folder` by reference is enough, as the completer is used only during the prompt
    // below.
    const Completion complete = [&folder](const std::string& typed) {
        return console::completed_file_name(typed, folder);
    };
    const auto typed =
        ask_answer(console, palette, row, prompt, last, capacity, field_state, choices, complete);
    if (!typed) {
        return std::nullopt;
    }
    // Keeps the name as typed, so that ~ shows again next time, while the caller gets the expanded
    // one. Leaving with Esc returns earlier and keeps the former name.
    last = *typed;
    return console::expanded_file_name(last);
}

void show_lines(console::Console& console, const Palette& palette, std::string_view title,
                const std::vector<std::string>& lines) {
    // As tall and as wide as the window allows, with a margin round it; a
    // list longer than that goes on over pages.
    const auto page_rows = static_cast<std::size_t>(std::max(1, console.rows() - 5));
    // The height is fixed by the first page. On 25 rows a page holds 20 lines; a list of 6 gives a
    // top of (25 - 6 - 2) / 2 = 8 and a bottom of 15.
    const int rows = static_cast<int>(std::min(lines.size(), page_rows));
    const int top = (console.rows() - rows - 2) / 2;
    const int right = console.columns() - 5;
    // On 80 columns the frame stands at columns 4 and 75 and the text gets 68 cells, columns 6 to
    // 73, with a blank at either side.
    const auto width = static_cast<std::size_t>(right - 7);
    const int bottom = top + rows + 1;
    const KeptRows beneath(console, top, bottom);
    std::size_t first = 0;
    const auto paint = [&] {
        draw_window(console, top, 4, top + rows + 1, right, palette.window, title);
        for (int i = 0; i < rows && first + static_cast<std::size_t>(i) < lines.size(); ++i) {
            write_text(console, top + 1 + i, 6,
                       within_columns(lines[first + static_cast<std::size_t>(i)], width),
                       palette.window);
        }
        // More pages ahead win over pages behind, so the way back is named on the last page alone.
        // With 45 lines in pages of 20, `first` takes 0, 20 and 40, and the mark changes at 40.
        const bool more = first + page_rows < lines.size();
        if (first > 0 || more) {
            write_text(console, top + rows + 1, right - 19, more ? " PgDn: more " : " PgUp: back ",
                       palette.window);
        }
        console.set_cursor(top + rows + 1, right);
    };
    const auto handle = [&](console::Key key) {
        const bool back = key.character == 0 && (key.scan_code == console::scan::page_up ||
                                                 key.scan_code == console::scan::up);
        if (console.input_ended() || key.character == console::character::escape) {
            return console::Modal::close;
        }
        if (back && first > 0) {
            // Cannot go below zero: `first` moves by whole pages from 0, so when it is not 0 it is
            // at least one page.
            first -= page_rows;
        } else if (!back && first + page_rows < lines.size()) {
            first += page_rows;
        } else if (!back) {
            // Any key but Page Up and Up turns the page, and on the last page closes the window.
            // Those two on the first page do nothing.
            return console::Modal::close;
        }
        return console::Modal::stay;
    };
    console::run_modal_on_keys(console, paint, handle, console::Box{top, 4, bottom, right});
}

}  // namespace tracker
