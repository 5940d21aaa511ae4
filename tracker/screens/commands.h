#pragma once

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

using CommandKey = console::CommandKey;

// One command of the list screen. A key typed matches a command's character
// in capitals and small letters alike, and its scan code when it brings no
// letter and no control character (Alt with a letter reports the letter's
// scan code alone; Ctrl with it brings a control character).
using Command = console::Command<void (*)(ListScreen&), Menu>;

std::span<const Command> list_commands();
const Command* command_for(console::Key key);

// The key line at the bottom of the list, as the catalog shows it.
std::span<const console::KeyLabel> key_line();
// The command whose label on the key line covers `column`.
const Command* key_line_command_at(int column);

}  // namespace tracker
