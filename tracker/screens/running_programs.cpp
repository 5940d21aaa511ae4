// The list screen's commands that run other programs: Alt-R and the program
// menu, and setting up the menu's entries.

#include <algorithm>
#include <cstdlib>

#include "tracker/screens/list_commands.h"
#include "tracker/screens/list_screen.h"
#include "tracker/screens/program_runs.h"
#include "tracker/screens/questions.h"
#include "tracker/settings/settings_text.h"

namespace tracker::list_command {

namespace {

constexpr int command_capacity = 1000;  // scrolled sideways in the prompt
constexpr int label_capacity = 40;

// The task file, the filter and the selection stay as they are: the store is
// read again only if the program changed it.
void hand_over(ListScreen& screen, const console::ProgramRun& run, const std::string& name) {
    screen.repaint();
    const console::ProgramEnd end = screen.console().run_program(run);
    // The name begins the sentence that describes how the run ended, which is why callers pass
    // names such as "The shell".
    screen.tell(name + " " + console::describe(end));
}

// A setting's value as the user types it, the current one offered.
std::optional<std::string> ask_setting(ListScreen& screen, std::string_view prompt,
                                       std::string_view key, int capacity) {
    screen.repaint();
    return ask_text(screen.console(), screen.palette(), screen.message_row(), prompt,
                    setting_value(screen.settings(), key), capacity, screen.field_state());
}

}  // namespace

// Leaving the prompt ends the command here, but an empty answer goes on to command_run like any
// other. SHELL may be unset, in which case a null pointer is passed along.
void run_command(ListScreen& screen) {
    screen.repaint();
    const auto typed = ask_text(screen.console(), screen.palette(), screen.message_row(),
                                "Command:", "", command_capacity, screen.field_state());
    if (!typed) {
        return;
    }
    const std::string command = *typed;
    const console::ProgramRun run = command_run(command, std::getenv("SHELL"));
    // A run with a single argument is reported as the shell itself, one with more as a command.
    hand_over(screen, run, run.arguments.size() == 1 ? "The shell" : "The command");
}

// The slot counts from 0 and is not checked here, so the caller must keep it below the number of
// program entries. It also indexes the key names, which have to stay in the same order as the
// entries.
void run_program(ListScreen& screen, std::size_t slot) {
    const ProgramEntry& entry = screen.settings().programs[slot];
    if (entry.unused() || entry.command.empty()) {
        screen.tell(std::string("No program is set up for ") +
                    std::string(program_key_names[slot]));
        return;
    }
    // Worked on as a copy: what the user types at the prompt holds for this run, and the entry in
    // the settings keeps its own command.
    std::string command = entry.command;
    if (entry.asks) {
        screen.repaint();
        const auto typed = ask_text(screen.console(), screen.palette(), screen.message_row(),
                                    "Command:", command, command_capacity, screen.field_state());
        if (!typed) {
            return;
        }
        command = *typed;
    }
    // There may be no selected task, and then an empty text is handed on. The entry goes along
    // with it, so entry_run has its options at hand.
    const Task* task = screen.selected_task();
    const std::string name = entry.label.empty() ? "The program" : entry.label;
    hand_over(screen, entry_run(entry, command, task != nullptr ? task->text : std::string()),
              name);
}

// Gathers the answers in a copy of the settings and puts them to use at the very end. Leaving at
// the number, the label or the command, or having a value refused, drops the copy and changes
// nothing.
void set_up_program(ListScreen& screen) {
    std::vector<std::string> choices;
    for (std::size_t slot = 0; slot < max_programs; ++slot) {
        const ProgramEntry& entry = screen.settings().programs[slot];
        // The number comes first and a space follows it, because the answer is matched by what
        // stands before the first space.
        choices.push_back(std::to_string(slot + 1) + "  " + entry.label);
    }
    // Asked again until the answer is an entry's number; only Esc leaves.
    std::string question = "Set up the entry (1 to 12):";
    std::string number;
    while (number.empty()) {
        screen.repaint();
        const auto chosen = ask_text(screen.console(), screen.palette(), screen.message_row(),
                                     question, "", 2, screen.field_state(), choices);
        if (!chosen) {
            return;
        }
        // Reduces a whole choice such as "3  Editor" and a bare "3" to the same "3". An answer
        // that starts with a space becomes empty and matches nothing, so the question comes again.
        const std::string typed = chosen->substr(0, chosen->find(' '));
        const auto slot = std::find_if(choices.begin(), choices.end(), [&](const std::string& c) {
            return !typed.empty() && c.substr(0, c.find(' ')) == typed;
        });
        if (slot != choices.end()) {
            number = typed;
        }
        // Set after a good answer too, where it has no effect because the loop ends.
        question = "Type 1 to 12, or Esc to leave:";
    }
    // The keys count the entries from 1 while the settings' array counts from 0: the entry at
    // index 2 has the keys "program.3.label" and so on.
    const std::string prefix = "program." + number + ".";
    Settings changed = screen.settings();
    for (const auto& [field, prompt] :
         {std::pair{"label", "Label:"}, std::pair{"command", "Command:"}}) {
        // The field is a plain C string, so it is wrapped in a string_view to compare its
        // characters and not its address.
        const auto value =
            ask_setting(screen, prompt, prefix + field,
                        std::string_view(field) == "command" ? command_capacity : label_capacity);
        if (!value) {
            return;
        }
        // A refused command also drops the label accepted just before it, as both are in the copy
        // alone.
        if (auto problem = set_setting(changed, prefix + field, *value)) {
            screen.tell(*problem);
            return;
        }
    }
    screen.repaint();
    const bool asks = ask_yes_no(screen.console(), screen.palette(), screen.message_row(),
                                 "Ask for the command line when chosen?", false);
    screen.repaint();
    const bool passes = ask_yes_no(screen.console(), screen.palette(), screen.message_row(),
                                   "Pass the selected task's text to the program?", false);
    set_setting(changed, prefix + "ask", asks ? "yes" : "no");
    set_setting(changed, prefix + "pass_task", passes ? "yes" : "no");
    // The four values take effect together here, and use_settings then tells the user whether they
    // were saved.
    screen.use_settings(changed);
}

}  // namespace tracker::list_command
