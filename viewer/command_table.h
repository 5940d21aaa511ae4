#pragma once

#include <array>
#include <cstdint>

#include "viewer.h"

namespace viewer {

// Scan codes of commands 0 to 12, in command-index order: Left, Right, Home,
// End, Escape, PgUp, PgDn, Down, Up, T, F, C, N.
inline constexpr std::array<std::uint8_t, 13> key_table = {0x4B, 0x4D, 0x47, 0x4F, 0x01, 0x49, 0x51,
                                                           0x50, 0x48, 0x14, 0x21, 0x2E, 0x31};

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
