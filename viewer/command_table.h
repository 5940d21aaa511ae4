#pragma once

#include <array>
#include <cstdint>

#include "viewer/go_to_line.h"
#include "viewer/navigation.h"
#include "viewer/quit_command.h"
#include "viewer/search.h"
#include "viewer/viewer.h"
#include "viewer/write_command.h"

namespace viewer {

using Handler = ReEntry (*)(Viewer& viewer, std::uint8_t section_character);

// A command: the key that starts it, its handler, and the section character
// the handler is given ('1' to '9' for F1 to F9, '0' for F10, else 0).
struct Command {
    std::uint8_t scan_code = 0;
    Handler handler = nullptr;
    std::uint8_t section_character = 0;
};

template <ReEntry (*command)(Viewer&)>
ReEntry without_section(Viewer& viewer, std::uint8_t) {
    return command(viewer);
}

// The commands, matched by scan code alone.
inline constexpr std::array command_table = {
    Command{console::scan::left, without_section<shift_left>},
    Command{console::scan::right, without_section<shift_right>},
    Command{console::scan::home, without_section<go_home>},
    Command{console::scan::end, without_section<go_end>},
    Command{console::scan::escape, without_section<quit_command>},
    Command{console::scan::page_up, without_section<page_up>},
    Command{console::scan::page_down, without_section<page_down>},
    Command{console::scan::down, without_section<line_down>},
    Command{console::scan::up, without_section<line_up>},
    Command{console::scan::t, without_section<write_command>},
    Command{console::scan::f, without_section<find_command>},
    Command{console::scan::c, without_section<continue_command>},
    Command{console::scan::n, without_section<go_to_line>},
    Command{console::scan::f1, section_jump, '1'},
    Command{console::scan::f1 + 1, section_jump, '2'},
    Command{console::scan::f1 + 2, section_jump, '3'},
    Command{console::scan::f1 + 3, section_jump, '4'},
    Command{console::scan::f1 + 4, section_jump, '5'},
    Command{console::scan::f1 + 5, section_jump, '6'},
    Command{console::scan::f1 + 6, section_jump, '7'},
    Command{console::scan::f1 + 7, section_jump, '8'},
    Command{console::scan::f1 + 8, section_jump, '9'},
    Command{console::scan::f10, section_jump, '0'},
};

// Waits for a command key; other keys are ignored without drawing anything.
const Command& key_reader(Viewer& viewer);

}  // namespace viewer
