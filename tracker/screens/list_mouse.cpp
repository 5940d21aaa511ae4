// The list screen's mouse: a click selects a task and a double click opens
// it in the task form, the wheel scrolls, a click on the key line acts as
// that key and one on the top row opens the menu bar with the menu there.

#include "tracker/screens/commands.h"
#include "tracker/screens/list_commands.h"
#include "tracker/screens/list_screen.h"
#include "tracker/screens/menu_bar.h"

namespace tracker {

namespace {

constexpr int wheel_rows = 3;

}  // namespace

void ListScreen::act_on_mouse(const console::Mouse& mouse) {
    using Action = console::Mouse::Action;
    if (mouse.action == Action::wheel_up || mouse.action == Action::wheel_down) {
        move_selection(mouse.action == Action::wheel_up ? -wheel_rows : wheel_rows);
        return;
    }
    if (mouse.action != Action::press || mouse.button != console::Mouse::Button::left) {
        return;
    }
    const bool second = clicks_.press(mouse);
    const ListLayout layout = this->layout();
    if (mouse.row >= first_list_row && mouse.row < first_list_row + layout.list_rows()) {
        const std::size_t index = top_ + static_cast<std::size_t>(mouse.row - first_list_row);
        if (index >= count_) {
            return;
        }
        select_index(index);
        if (second) {
            act_on(console::Key{console::scan::f3, 0});  // as F3 would
        }
    } else if (mouse.row == layout.key_line_row()) {
        if (const Command* command = key_line_command_at(mouse.column)) {
            perform(*command);
        }
    } else if (mouse.row == ListLayout::top_row) {
        list_command::open_menu(*this, menu_title_at(mouse.column));
    }
}

}  // namespace tracker
