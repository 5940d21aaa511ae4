#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "console/keys/command_table.h"
#include "console/keys/key.h"

namespace tracker {

class ListScreen;

// The pull-down menus of the menu bar, in the bar's order.
enum class Menu { file, task, view, reports, programs, settings, help, none };

inline constexpr std::string_view menu_titles[] = {"&File",     "&Task",     "&View", "&Reports",
                                                   "&Programs", "&Settings", "&Help"};

// How a command's key is recognised: by its scan code (a key without a
// character of its own, or Alt with a letter), or by its character (capitals
// and small letters alike).
struct CommandKey {
    std::uint8_t scan_code = 0;
    std::uint8_t character = 0;

    bool matches(console::Key key) const;
};

// One command of the list screen: its key, its entry in a menu (the letter
// after `&` is the highlighted one), what the help screen says of it, and
// what it does. Keys, menus and help all read this one table.
struct Command {
    CommandKey key;
    std::string_view key_name;  // as menus and help show it; empty for none
    Menu menu;
    std::string_view menu_entry;  // empty when the command is on no menu
    std::string_view help;
    void (*run)(ListScreen&);
};

std::span<const Command> list_commands();
const Command* command_for(console::Key key);

// The key line at the bottom of the list, as the catalog shows it.
std::span<const console::KeyLabel> key_line();
// The command whose label on the key line covers `column`.
const Command* key_line_command_at(int column);

}  // namespace tracker
