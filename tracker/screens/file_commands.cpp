// The list screen's commands on the task file in use and the program as a
// whole: another task file, the help, the menus, quitting.

#include <array>
#include <utility>

#include "console/files/file_names.h"
#include "console/files/folder_listing.h"
#include "tracker/screens/list_commands.h"
#include "tracker/screens/list_screen.h"
#include "tracker/screens/menu_bar.h"
#include "tracker/screens/program_runs.h"
#include "tracker/screens/questions.h"

namespace tracker::list_command {

namespace {

// A command holds a plain function pointer that takes the screen alone, with no room for a slot
// number. As a template parameter the number is built into a function of its own for each slot.
template <std::size_t slot>
void run_program_in(ListScreen& screen) {
    run_program(screen, slot);
}

// Unpacks the sequence into one pointer for each slot: 0, 1, 2 give run_program_in<0>, <1>, <2>,
// so entry n runs slot n.
template <std::size_t... slots>
constexpr std::array<void (*)(ListScreen&), sizeof...(slots)> program_runners(
    std::index_sequence<slots...>) {
    return {&run_program_in<slots>...};
}

constexpr auto program_runner = program_runners(std::make_index_sequence<max_programs>());

}  // namespace

// The new store is opened on the side and handed to the screen last, so each early return leaves
// the file in use and the remembered previous file as they were.
void open_other_file(ListScreen& screen) {
    const std::filesystem::path current = screen.store().path();
    const std::filesystem::path folder = current.parent_path();
    const std::vector<std::string> offered =
        console::files_with_extension(folder.empty() ? "." : folder, ".tsk");
    screen.repaint();
    // The file used before this one is offered first: Alt-F, Enter goes back to it.
    std::string typed = screen.names().previous_file;
    const auto name =
        ask_file_name(screen.console(), screen.palette(), screen.message_row(),
                      "Open the task file:", typed, screen.field_state(), offered, folder.string());
    if (!name) {
        return;
    }
    std::filesystem::path path(*name);
    // A relative name counts from the folder of the file in use, not from the working directory:
    // with /a/x.tsk in use, y.tsk means /a/y.tsk.
    if (path.is_relative()) {
        path = folder / path;
    }
    if (!console::file_exists(path.string())) {
        screen.repaint();
        if (!ask_yes_no(screen.console(), screen.palette(), screen.message_row(),
                        "There is no " + path.string() + ". Make a new task file?", false)) {
            screen.tell("No task file was made");
            return;
        }
    }
    std::unique_ptr<TaskStore> opened;
    try {
        opened = TaskStore::open_for_screen(path, screen.today());
    } catch (const StoreError& error) {
        screen.tell(error.what());
        return;
    }
    // Within one folder the bare name is enough, since it is looked up there again. Going from
    // /a/x.tsk to /b/y.tsk keeps the whole path, as x.tsk alone would be sought in /b.
    screen.names().previous_file = current.parent_path() == path.parent_path()
                                       ? current.filename().string()
                                       : current.string();
    screen.use_file(std::move(opened));
}

void show_help(ListScreen& screen) {
    std::vector<std::string> lines;
    for (const Command& command : list_commands()) {
        if (!command.help.empty()) {
            std::string line(command.key_name);
            // Pads or cuts the key's name to 8 characters so that the help texts line up; "F2"
            // gets six spaces.
            line.resize(8, ' ');
            lines.push_back(line + std::string(command.help));
        }
    }
    lines.push_back("Alt-1 .. Alt-9, Alt-0, Alt--, Alt-=: the Programs menu's entries");
    lines.push_back("Esc     leave a menu or window");
    screen.repaint();
    show_lines(screen.console(), screen.palette(), "Keys of the task list", lines);
}

// The menus hold the commands and the program menu's entries as they stand.
void open_menu(ListScreen& screen, Menu first) {
    std::vector<Command> commands(list_commands().begin(), list_commands().end());
    std::vector<std::string> labels;
    // Room for every slot is reserved first, so that push_back never moves the strings: a command
    // that refers to its label's characters would otherwise lose them.
    labels.reserve(max_programs);
    // The letters, key names and runners share the slot as their index, so skipping an unused slot
    // does not shift the keys of the later ones.
    for (std::size_t slot = 0; slot < max_programs; ++slot) {
        const ProgramEntry& entry = screen.settings().programs[slot];
        if (entry.unused()) {
            continue;
        }
        labels.push_back(std::string("&") + program_letters[slot] + " " +
                         (entry.label.empty() ? entry.command : entry.label).substr(0, 40));
        commands.push_back(Command{CommandKey{}, program_key_names[slot], Menu::programs,
                                   labels.back(), "", program_runner[slot]});
    }
    screen.repaint();
    // The command found lives in the local commands, so it must run before this function returns.
    // A null pointer means that none was chosen.
    if (const Command* command =
            run_menu_bar(screen.console(), screen.palette(), commands, first)) {
        command->run(screen);
    }
}

void quit(ListScreen& screen) {
    screen.quit();
}

}  // namespace tracker::list_command
