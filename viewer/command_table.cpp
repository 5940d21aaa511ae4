#include "command_table.h"

#include "go_to_line.h"
#include "main_loop.h"
#include "navigation.h"
#include "search.h"
#include "write_command.h"

namespace viewer {

Command key_reader(Viewer& viewer) {
    for (;;) {
        const std::uint8_t scan_code = viewer.console.read_key().scan_code;
        for (std::size_t index = 0; index < key_table.size(); ++index) {
            if (key_table[index] == scan_code) {
                return Command{static_cast<int>(index), 0};
            }
        }
        if (scan_code >= console::scan::f1 && scan_code <= console::scan::f10) {
            const auto section =
                static_cast<std::uint8_t>(scan_code == console::scan::f10 ? '0' : scan_code - 0x0A);
            return Command{section_jump_index, section};
        }
    }
}

namespace {

template <ReEntry (*command)(Viewer&)>
ReEntry without_section(Viewer& viewer, std::uint8_t) {
    return command(viewer);
}

}  // namespace

const std::array<Handler, 14> command_table = {
    without_section<shift_left>,   without_section<shift_right>,
    without_section<go_home>,      without_section<go_end>,
    without_section<quit_command>, without_section<page_up>,
    without_section<page_down>,    without_section<line_down>,
    without_section<line_up>,      without_section<write_command>,
    without_section<find_command>, without_section<continue_command>,
    without_section<go_to_line>,   section_jump,
};

}  // namespace viewer
