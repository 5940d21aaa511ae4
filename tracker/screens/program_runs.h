#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "console/keys/key.h"
#include "console/process/child_program.h"
#include "tracker/settings/settings.h"

namespace tracker {

// What Alt-R runs: the command through the user's shell (`shell`, else
// /bin/sh) with `-c`, or the shell itself for an empty command. The command
// is the user's own, typed for the shell to read.
console::ProgramRun command_run(std::string_view command, const char* shell);

// What an entry of the program menu runs, pausing afterwards as Alt-R
// does: its command line, as written, through /bin/sh; when the entry passes
// the task, `task_text` is the shell's $1 and TASKWRIGHT_TASK, for the
// command to use as it likes, and never reaches the command's text.
console::ProgramRun entry_run(const ProgramEntry& entry, std::string_view command,
                              std::string_view task_text);

// What the notes' own-editor key runs on `file`: $VISUAL, else $EDITOR,
// else vi (a variable unset or blank passes to the next). The variable may
// carry arguments: its words are split as a shell splits them, but it is
// never run through one. A variable that leaves a quote open is refused,
// with why.
std::variant<console::ProgramRun, std::string> editor_run(const char* visual, const char* editor,
                                                          const std::string& file);

// The keys that start the entries: Alt with the keys of the top row, 1 to
// 9, 0, - and =, by the entry's place.
inline constexpr std::array<std::string_view, max_programs> program_key_names{
    "Alt-1", "Alt-2", "Alt-3", "Alt-4", "Alt-5", "Alt-6",
    "Alt-7", "Alt-8", "Alt-9", "Alt-0", "Alt--", "Alt-="};
inline constexpr std::array<char, max_programs> program_letters{'1', '2', '3', '4', '5', '6',
                                                                '7', '8', '9', '0', '-', '='};
std::optional<std::size_t> program_slot(console::Key key);

}  // namespace tracker
