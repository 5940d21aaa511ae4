#pragma once

#include <array>
#include <cstdint>

#include "console/keys/command_table.h"
#include "viewer/go_to_line.h"
#include "viewer/navigation.h"
#include "viewer/quit_command.h"
#include "viewer/search.h"
#include "viewer/viewer.h"
#include "viewer/write_command.h"

namespace viewer {

using Handler = ReEntry (*)(Viewer& viewer, std::uint8_t section_character);

// What a command does: its handler, and the section character the handler is
// given ('1' to '9' for F1 to F9, '0' for F10, else 0).
struct Action {
    Handler handler = nullptr;
    std::uint8_t section_character = 0;
};

// A command of the viewer: the key that starts it, matched by scan code alone,
// and what it does. The viewer has no key line, menus or help of its own.
using Command = console::Command<Action>;

template <ReEntry (*command)(Viewer&)>
ReEntry without_section(Viewer& viewer, std::uint8_t) {
    return command(viewer);
}

constexpr Command on_scan(std::uint8_t scan_code, Handler handler,
                          std::uint8_t section_character = 0) {
    return Command{{scan_code, 0}, {}, {}, {}, {}, Action{handler, section_character}};
}

inline constexpr std::array command_table = {
    on_scan(console::scan::left, without_section<shift_left>),
    on_scan(console::scan::right, without_section<shift_right>),
    on_scan(console::scan::home, without_section<go_home>),
    on_scan(console::scan::end, without_section<go_end>),
    on_scan(console::scan::escape, without_section<quit_command>),
    on_scan(console::scan::page_up, without_section<page_up>),
    on_scan(console::scan::page_down, without_section<page_down>),
    on_scan(console::scan::down, without_section<line_down>),
    on_scan(console::scan::up, without_section<line_up>),
    on_scan(console::scan::t, without_section<write_command>),
    on_scan(console::scan::f, without_section<find_command>),
    on_scan(console::scan::c, without_section<continue_command>),
    on_scan(console::scan::n, without_section<go_to_line>),
    on_scan(console::scan::f1, section_jump, '1'),
    on_scan(console::scan::f1 + 1, section_jump, '2'),
    on_scan(console::scan::f1 + 2, section_jump, '3'),
    on_scan(console::scan::f1 + 3, section_jump, '4'),
    on_scan(console::scan::f1 + 4, section_jump, '5'),
    on_scan(console::scan::f1 + 5, section_jump, '6'),
    on_scan(console::scan::f1 + 6, section_jump, '7'),
    on_scan(console::scan::f1 + 7, section_jump, '8'),
    on_scan(console::scan::f1 + 8, section_jump, '9'),
    on_scan(console::scan::f10, section_jump, '0'),
};

// Waits for a command key; other keys are ignored without drawing anything.
const Command& key_reader(Viewer& viewer);

}  // namespace viewer
