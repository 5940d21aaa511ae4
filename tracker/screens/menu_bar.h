#pragma once

#include <span>

#include "console/console.h"
#include "tracker/screens/commands.h"
#include "tracker/screens/palette.h"

namespace tracker {

// The menu bar on the top row with the pull-down menu of the chosen title,
// each entry showing its shortcut. Left and Right move between the menus,
// Up, Down, Home and End between the entries; Enter or an entry's highlighted
// letter chooses it; Esc leaves. With the mouse, a click on a title opens
// that menu, one on an entry chooses it, one elsewhere leaves. It opens on
// `first`. The command chosen, or nothing.
const Command* run_menu_bar(console::Console& console, const Palette& palette,
                            std::span<const Command> commands, Menu first = Menu::file);

// The menu whose title on the bar covers `column` (with the blank either
// side), or none.
Menu menu_title_at(int column);

}  // namespace tracker
