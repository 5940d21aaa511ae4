// The list screen's commands that run other programs: Alt-R and the program
// menu, and setting up the menu's entries.

#include <algorithm>
#include <cstdlib>

#include "tracker/screens/list_screen.h"
#include "tracker/screens/program_runs.h"
#include "tracker/screens/questions.h"
#include "tracker/settings/settings_text.h"

namespace tracker {

namespace {

constexpr int command_capacity = 1000;  // scrolled sideways in the prompt
constexpr int label_capacity = 40;

}  // namespace

// The task file, the filter and the selection stay as they are: the store is
// read again only if the program changed it.
void ListScreen::hand_over(const console::ProgramRun& run, const std::string& name) {
    draw();
    const console::ProgramEnd end = console_.run_program(run);
    message_ = name + " " + console::describe(end);
}

void ListScreen::run_command() {
    draw();
    const auto typed =
        ask_text(console_, palette_, message_row(), "Command:", "", command_capacity, field_state_);
    if (!typed) {
        return;
    }
    const std::string command = *typed;
    const console::ProgramRun run = command_run(command, std::getenv("SHELL"));
    hand_over(run, run.arguments.size() == 1 ? "The shell" : "The command");
}

void ListScreen::run_program(std::size_t slot) {
    const ProgramEntry& entry = settings_.programs[slot];
    if (entry.unused() || entry.command.empty()) {
        message_ = std::string("No program is set up for ") + std::string(program_key_names[slot]);
        return;
    }
    std::string command = entry.command;
    if (entry.asks) {
        draw();
        const auto typed = ask_text(console_, palette_, message_row(), "Command:", command,
                                    command_capacity, field_state_);
        if (!typed) {
            return;
        }
        command = *typed;
    }
    const Task* task = selected_task();
    const std::string name = entry.label.empty() ? "The program" : entry.label;
    hand_over(entry_run(entry, command, task != nullptr ? task->text : std::string()), name);
}

void ListScreen::set_up_program() {
    std::vector<std::string> choices;
    for (std::size_t slot = 0; slot < max_programs; ++slot) {
        const ProgramEntry& entry = settings_.programs[slot];
        choices.push_back(std::to_string(slot + 1) + "  " + entry.label);
    }
    // Asked again until the answer is an entry's number; only Esc leaves.
    std::string question = "Set up the entry (1 to 12):";
    std::string number;
    while (number.empty()) {
        draw();
        const auto chosen =
            ask_text(console_, palette_, message_row(), question, "", 2, field_state_, choices);
        if (!chosen) {
            return;
        }
        const std::string typed = chosen->substr(0, chosen->find(' '));
        const auto slot = std::find_if(choices.begin(), choices.end(), [&](const std::string& c) {
            return !typed.empty() && c.substr(0, c.find(' ')) == typed;
        });
        if (slot != choices.end()) {
            number = typed;
        }
        question = "Type 1 to 12, or Esc to leave:";
    }
    const std::string prefix = "program." + number + ".";
    Settings changed = settings_;
    for (const auto& [field, prompt] :
         {std::pair{"label", "Label:"}, std::pair{"command", "Command:"}}) {
        const auto value =
            ask_setting(prompt, prefix + field,
                        std::string_view(field) == "command" ? command_capacity : label_capacity);
        if (!value) {
            return;
        }
        if (auto problem = set_setting(changed, prefix + field, *value)) {
            message_ = *problem;
            return;
        }
    }
    draw();
    const bool asks = ask_yes_no(console_, palette_, message_row(),
                                 "Ask for the command line when chosen?", false);
    draw();
    const bool passes = ask_yes_no(console_, palette_, message_row(),
                                   "Pass the selected task's text to the program?", false);
    set_setting(changed, prefix + "ask", asks ? "yes" : "no");
    set_setting(changed, prefix + "pass_task", passes ? "yes" : "no");
    use_settings(changed);
}

}  // namespace tracker
