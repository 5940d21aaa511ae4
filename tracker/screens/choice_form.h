#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "tracker/screens/palette.h"

namespace tracker {

// One row of a choice form: a label and the choices it goes through.
struct ChoiceRow {
    std::string label;
    std::vector<std::string> choices;  // UTF-8
    std::size_t chosen = 0;
};

// A window of choice rows in the middle of the screen. Up, Down and Tab move
// between the rows; Space, Right and Left go through the row's choices.
// Enter takes the rows as they stand (true), Esc leaves them (false).
bool run_choice_form(console::Console& console, const Palette& palette, std::string_view title,
                     std::vector<ChoiceRow>& rows);

}  // namespace tracker
