#pragma once

#include <array>
#include <cstdint>

#include "viewer.h"

namespace viewer {

// The scan codes of commands 0 to 12, in command-index order; F1 to F10
// share command 13.
inline constexpr std::array<std::uint8_t, 13> key_table = {
    console::scan::left,   console::scan::right,   console::scan::home,      console::scan::end,
    console::scan::escape, console::scan::page_up, console::scan::page_down, console::scan::down,
    console::scan::up,     console::scan::t,       console::scan::f,         console::scan::c,
    console::scan::n};

inline constexpr int section_jump_index = 13;  // F1 to F10

struct Command {
    int index = 0;
    std::uint8_t section_character = 0;  // '1' to '9' for F1 to F9, '0' for F10
};

// Waits for a command key; other keys are ignored without drawing anything.
Command key_reader(Viewer& viewer);

using Handler = ReEntry (*)(Viewer& viewer, std::uint8_t section_character);
extern const std::array<Handler, 14> command_table;

}  // namespace viewer
