#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "tracker/screens/palette.h"

namespace tracker {

// One line of a list to choose from; drawn in `attribute` when it has one
// (a colour shown as itself), else as the window.
struct ListEntry {
    std::string label;
    std::optional<std::uint8_t> attribute;
};

// A window in the middle of the screen listing `entries`, `chosen` marked:
// Up, Down, PgUp, PgDn, Home, End or an entry's first letter move the
// mark, Enter takes the marked entry, Esc takes none. The screen beneath is
// put back either way.
std::optional<std::size_t> choose_from_list(console::Console& console, const Palette& palette,
                                            std::string_view title,
                                            const std::vector<ListEntry>& entries,
                                            std::size_t chosen);

// Where a movement key takes the mark in a list of `count` entries showing
// `shown` at a time: Up and Down wrap around, PgUp and PgDn move a window's
// worth, Home and End go to the ends; any other key leaves it.
std::size_t moved_in_list(std::uint8_t scan_code, std::size_t chosen, std::size_t count,
                          std::size_t shown);

}  // namespace tracker
