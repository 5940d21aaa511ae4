/*
 * Holds the list screen's commands in one constant table and finds an entry by the key pressed or
 * by a column of the key line. Each entry joins a key, the key's name, a menu with its wording, a
 * help text and an action that takes the ListScreen. command_for() tests the entries in order
 * through matches(); key_line_command_at() goes from the column to a label and from the label's
 * key name to the entry. The lookups only return the entry, and running its action is left to the
 * caller.
 */
#include "tracker/screens/commands.h"

#include <array>
#include <cctype>

#include "tracker/screens/list_commands.h"
#include "tracker/screens/list_screen.h"

namespace tracker {

namespace {

namespace scan = console::scan;

// A CommandKey made here or by by_character() has one half set and the other 0, meaning unused;
// matches() looks at the character first. An empty CommandKey has neither and matches no key.
constexpr CommandKey by_scan(std::uint8_t scan_code) {
    return CommandKey{scan_code, 0};
}
constexpr CommandKey by_character(char character) {
    return CommandKey{0, static_cast<std::uint8_t>(character)};
}

// An entry with an empty key is reached through its menu alone, and its key name and help text are
// empty too; an entry under Menu::none has a key but no menu wording. Within each menu the letter
// after & differs from entry to entry. Notes stand twice, so that F7 and Enter both open them
// while the menu shows them once. F7 is written as `scan::f1 + 6` because the scan codes of F1 to
// F10 follow one another. The lambdas capture nothing, so they convert to plain function pointers
// like the other actions.
constexpr std::array commands = {
    Command{by_scan(scan::f1), "F1", Menu::help, "&Keys of this screen", "help: the keys",
            &list_command::show_help},
    Command{by_scan(scan::f2), "F2", Menu::task, "&Add a task", "add a task",
            &list_command::add_task},
    Command{by_scan(scan::f3), "F3", Menu::task, "&Edit the task", "edit the task",
            &list_command::edit_task},
    Command{by_scan(scan::f4), "F4", Menu::task, "&Done or reopen",
            "mark the task done, or reopen it", &list_command::toggle_done},
    Command{by_character('+'), "+", Menu::task, "&Raise priority", "raise the priority",
            &list_command::raise_priority},
    Command{by_character('-'), "-", Menu::task, "&Lower priority", "lower the priority",
            &list_command::lower_priority},
    Command{by_scan(scan::del), "Del", Menu::task, "Dele&te the task",
            "delete the task (asks first)", &list_command::delete_task},
    Command{by_character('u'), "U", Menu::task, "&Undo",
            "undo the last change (again for the one before)", &list_command::undo},
    Command{{}, "", Menu::task, "Re&name a category", "", &list_command::rename_category},
    Command{by_scan(scan::f1 + 6), "F7", Menu::task, "N&otes", "the task's notes",
            &list_command::open_notes},
    Command{by_character('\r'), "Enter", Menu::none, "", "the task's notes too",
            &list_command::open_notes},
    Command{by_scan(scan::f), "Alt-F", Menu::file, "&Open another task file",
            "open another task file", &list_command::open_other_file},
    Command{{}, "", Menu::file, "&Import tasks...", "", &list_command::import_file},
    Command{{}, "", Menu::file, "Ex&port tasks...", "", &list_command::export_file},
    Command{{}, "", Menu::file, "&Synchronize", "", &list_command::synchronize_now},
    Command{by_scan(scan::x), "Alt-X", Menu::file, "E&xit", "quit", &list_command::quit},
    Command{by_scan(scan::r), "Alt-R", Menu::programs, "&Run a command",
            "run a command, or the shell when none is typed", &list_command::run_command},
    Command{{}, "", Menu::programs, "Set &up an entry", "", &list_command::set_up_program},
    Command{{}, "", Menu::settings, "&Colours", "", &list_command::choose_colours},
    Command{{}, "", Menu::settings, "&Own colour of a part", "", &list_command::choose_own_colour},
    Command{{}, "", Menu::settings, "&Printer", "", &list_command::choose_printer},
    Command{{}, "", Menu::settings, "&Date format", "", &list_command::choose_date_format},
    Command{{}, "", Menu::settings, "&Mouse", "", &list_command::choose_mouse},
    Command{by_scan(scan::f8), "F8", Menu::reports, "&Print or show a report",
            "print a report, show it or write it to a file", &list_command::open_reports},
    Command{{}, "", Menu::reports, "&Design a report", "", &list_command::design_report},
    Command{by_scan(scan::f10), "F10", Menu::none, "", "the main menu",
            [](ListScreen& s) { list_command::open_menu(s); }},
    Command{by_scan(scan::up), "Up", Menu::none, "", "the task above",
            [](ListScreen& s) { s.move_selection(-1); }},
    Command{by_scan(scan::down), "Down", Menu::none, "", "the task below",
            [](ListScreen& s) { s.move_selection(+1); }},
    Command{by_scan(scan::page_up), "PgUp", Menu::none, "", "a screen up",
            [](ListScreen& s) { s.move_selection(-s.list_rows()); }},
    Command{by_scan(scan::page_down), "PgDn", Menu::none, "", "a screen down",
            [](ListScreen& s) { s.move_selection(+s.list_rows()); }},
    Command{by_scan(scan::f5), "F5", Menu::view, "&Sort the list",
            "sort the list (up to three keys)", &list_command::sort_list},
    Command{by_scan(scan::f6), "F6", Menu::view, "F&ilter the list",
            "filter the list; F6 then a letter or digit: a saved filter",
            &list_command::filter_list},
    Command{by_scan(scan::a), "Alt-A", Menu::view, "Show &all tasks", "show every task (no filter)",
            &list_command::show_all_tasks},
    Command{by_scan(scan::s), "Alt-S", Menu::view, "Sa&ve the filter",
            "save the filter under a name", &list_command::save_filter},
    Command{by_scan(scan::e), "Alt-E", Menu::view, "R&ename a saved filter",
            "rename a saved filter", &list_command::rename_saved_filter},
    Command{by_scan(scan::d), "Alt-D", Menu::view, "&Delete a saved filter",
            "delete a saved filter", &list_command::delete_saved_filter},
    Command{by_scan(scan::home), "Home", Menu::view, "&First task", "the first task",
            [](ListScreen& s) { s.select_first(); }},
    Command{by_scan(scan::end), "End", Menu::view, "&Last task", "the last task",
            [](ListScreen& s) { s.select_last(); }},
};

// The key names must be spelt as in the table above, since key_line_command_at() finds the command
// by that name; a label whose name is not there does nothing when its column is asked for.
constexpr std::array key_labels = {
    console::KeyLabel{"F1", "Help"},  console::KeyLabel{"F2", "Add"},
    console::KeyLabel{"F3", "Edit"},  console::KeyLabel{"F4", "Done"},
    console::KeyLabel{"F5", "Sort"},  console::KeyLabel{"F6", "Filter"},
    console::KeyLabel{"F7", "Notes"}, console::KeyLabel{"F8", "Print"},
    console::KeyLabel{"F10", "Menu"},
};

// The range is tested first because std::isalpha() is undefined for values that do not fit an
// unsigned char, and a char32_t can be far larger.
bool is_letter(char32_t character) {
    return character < 0x80 && std::isalpha(static_cast<int>(character)) != 0;
}

// Gives -1 beyond ASCII, which equals no command's character, as those are never negative.
int lower_case(char32_t character) {
    return character < 0x80 ? std::tolower(static_cast<int>(character)) : -1;
}

bool matches(CommandKey command, console::Key key) {
    if (command.character != 0) {
        // The scan code is ignored here, so + works from the main keys and the keypad alike, and U
        // undoes with or without Shift.
        return lower_case(key.character) == std::tolower(command.character);
    }
    // Alt with a letter reports the letter's scan code without its character;
    // the keypad's keys bring their digit or sign. Ctrl with a letter brings
    // the same scan code with a control character, and is not Alt's command.
    const bool brings_letter_or_control =
        is_letter(key.character) || (key.character != 0 && key.character < 0x20);
    // With the scan code of F, character 0 is Alt-F and matches, while 'f' is plain typing and
    // 0x06 is Ctrl-F, and neither does. A keypad 8 brings '8' with the scan code of Up; a digit is
    // neither letter nor control, so it still moves up. The test against 0 keeps entries without a
    // key from matching a key that reports no scan code.
    return command.scan_code != 0 && key.scan_code == command.scan_code &&
           !brings_letter_or_control;
}

}  // namespace

// The span looks into the constant table, so it stays valid for the whole run.
std::span<const Command> list_commands() {
    return commands;
}

// The first match wins: were a key given to two entries, the later one could not be reached by it.
// The pointer leads into the table and is not the caller's to free; null means that the key is no
// command of the list.
const Command* command_for(console::Key key) {
    for (const Command& command : commands) {
        if (matches(command.key, key)) {
            return &command;
        }
    }
    return nullptr;
}

std::span<const console::KeyLabel> key_line() {
    return key_labels;
}

// Null has two causes: no label lies at the column, or no command bears the label's key name.
// Entries without a key have an empty name, which none of the labels has, so they are never found
// this way.
const Command* key_line_command_at(int column) {
    const console::KeyLabel* label = console::key_label_at(key_labels, column);
    if (label == nullptr) {
        return nullptr;
    }
    for (const Command& command : commands) {
        if (command.key_name == label->key_name) {
            return &command;
        }
    }
    return nullptr;
}

}  // namespace tracker
