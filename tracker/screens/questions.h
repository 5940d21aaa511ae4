#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/forms/text_field.h"
#include "tracker/screens/palette.h"

namespace tracker {

// A question on one row, answered with Y or N (Esc and Enter say no). When
// the input has ended the answer is `when_input_ended`, so that no loop waits
// for a key that cannot come.
bool ask_yes_no(console::Console& console, const Palette& palette, int row,
                std::string_view question, bool when_input_ended);

// The same question with an answer that Enter gives, shown in capitals:
// "(Y/n)" or "(y/N)"; Esc says no, as does the end of input.
bool ask_yes_no_or(console::Console& console, const Palette& palette, int row,
                   std::string_view question, bool on_enter);

// Tab in a prompt: the field's text completed (a file name, say), in UTF-8.
using Completion = std::function<std::string(const std::string&)>;

// A question on one row answered with one of `letters` (capitals, either
// case typed): the letter, or nothing for Esc or when the input has ended.
std::optional<char> ask_letter(console::Console& console, const Palette& palette, int row,
                               std::string_view question, std::string_view letters);

// A prompt on one row with a field of `capacity` cells after it, holding
// `initial`; Enter gives the text, Esc nothing. `choices`, when there are
// any, are listed in a window above the row and Up and Down put one in the
// field; Tab completes the text when `complete` is given.
std::optional<std::string> ask_text(console::Console& console, const Palette& palette, int row,
                                    std::string_view prompt, std::string_view initial, int capacity,
                                    console::FieldState& field_state,
                                    const std::vector<std::string>& choices = {},
                                    const Completion& complete = {});

// The same for a question that needs an answer: Enter on an empty field
// keeps asking, so that nothing typed next lands on the screen below; only
// Esc leaves (nothing).
std::optional<std::string> ask_answer(console::Console& console, const Palette& palette, int row,
                                      std::string_view prompt, std::string_view initial,
                                      int capacity, console::FieldState& field_state,
                                      const std::vector<std::string>& choices = {},
                                      const Completion& complete = {});

// A file's name, in UTF-8, with "~" and "$HOME" expanded: the prompt starts
// with `last` (the name typed there last time, which it then keeps), Tab
// completes names from the disk (a relative one from `folder` when given),
// and an empty answer keeps asking.
std::optional<std::string> ask_file_name(console::Console& console, const Palette& palette, int row,
                                         std::string_view prompt, std::string& last,
                                         console::FieldState& field_state,
                                         const std::vector<std::string>& choices = {},
                                         const std::string& folder = {});

// A window of lines that stays until a key is pressed.
void show_lines(console::Console& console, const Palette& palette, std::string_view title,
                const std::vector<std::string>& lines);

}  // namespace tracker
