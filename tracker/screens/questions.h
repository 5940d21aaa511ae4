#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "palette.h"

namespace tracker {

// A question on one row, answered with Y or N (Esc and Enter say no). When
// the input has ended the answer is `when_input_ended`, so that no loop waits
// for a key that cannot come.
bool ask_yes_no(console::Console& console, const Palette& palette, int row,
                std::string_view question, bool when_input_ended);

// A question on one row answered with one of `letters` (capitals, either
// case typed): the letter, or nothing for Esc or when the input has ended.
std::optional<char> ask_letter(console::Console& console, const Palette& palette, int row,
                               std::string_view question, std::string_view letters);

// A prompt on one row with a field of `capacity` cells after it, holding
// `initial`; Enter gives the text, Esc nothing. `choices`, when there are
// any, are listed in a window above the row and Up and Down put one in the field.
std::optional<std::string> ask_text(console::Console& console, const Palette& palette, int row,
                                    std::string_view prompt, std::string_view initial, int capacity,
                                    bool& insert_mode,
                                    const std::vector<std::string>& choices = {});

// A window of lines that stays until a key is pressed.
void show_lines(console::Console& console, const Palette& palette, std::string_view title,
                const std::vector<std::string>& lines);

}  // namespace tracker
