#include "tracker/screens/program_runs.h"

#include <string>
#include <utility>

#include "console/process/shell_words.h"

namespace tracker {

namespace {

constexpr std::string_view plain_shell = "/bin/sh";
constexpr std::string_view pause_prompt = "Press a key to return to Taskwright.";

// Alt with a key of the top row reports that key's scan code, 0x02 for 1 to
// 0x0D for =, without a character.
constexpr std::uint8_t first_program_scan = 0x02;

}  // namespace

console::ProgramRun command_run(std::string_view command, const char* shell) {
    const std::string program =
        shell != nullptr && shell[0] != '\0' ? std::string(shell) : std::string(plain_shell);
    if (command.find_first_not_of(' ') == std::string_view::npos) {
        return console::ProgramRun{{program}, {}, ""};
    }
    return console::ProgramRun{
        {program, "-c", std::string(command)}, {}, std::string(pause_prompt)};
}

console::ProgramRun entry_run(const ProgramEntry& entry, std::string_view command,
                              std::string_view task_text) {
    // Waits for a key afterwards, as Alt-R does, so that the output is seen.
    console::ProgramRun run{
        {std::string(plain_shell), "-c", std::string(command)}, {}, std::string(pause_prompt)};
    if (entry.passes_task) {
        // The command's text is left as written: appended words would be
        // read by the shell as part of whatever the command ends with.
        run.arguments.emplace_back("sh");  // $0
        run.arguments.emplace_back(task_text);
        run.environment.emplace_back("TASKWRIGHT_TASK", task_text);
    }
    return run;
}

std::variant<console::ProgramRun, std::string> editor_run(const char* visual, const char* editor,
                                                          const std::string& file) {
    for (const auto& [name, value] : {std::pair{"VISUAL", visual}, std::pair{"EDITOR", editor}}) {
        if (value == nullptr) {
            continue;
        }
        auto words = console::shell_words(value);
        if (!words) {
            return std::string("$") + name + " leaves a quote open or ends in a backslash";
        }
        if (!words->empty()) {
            words->push_back(file);
            return console::ProgramRun{std::move(*words), {}, ""};
        }
    }
    return console::ProgramRun{{"vi", file}, {}, ""};
}

std::optional<std::size_t> program_slot(console::Key key) {
    if (key.character != 0 || key.scan_code < first_program_scan ||
        key.scan_code >= first_program_scan + max_programs) {
        return std::nullopt;
    }
    return key.scan_code - first_program_scan;
}

}  // namespace tracker
