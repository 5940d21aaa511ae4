#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string_view>
#include <vector>

#include "tracker/dates/date.h"

namespace tracker {

// What the commands for scripts need from the program around them.
struct CommandEnvironment {
    Date today;
    std::int64_t now = 0;  // seconds since the epoch
    DateFormat format = DateFormat::month_day_year;
    int printer_pitch = 10;
    // The task file used without --file (made when first asked for).
    std::function<std::filesystem::path()> default_file;
};

// True when the arguments (the program's name left out) are for the commands
// for scripts: they start with one (add, list, done, export, import, sync) or
// with --file.
bool is_script_command(const std::vector<std::string_view>& arguments);

// Runs the command: its output on `out`, errors on `err`. The status is 0
// when it was done, 1 when the input was refused (a bad date, no such task,
// a broken file), 2 when the command itself was wrongly given.
int run_command_line(const std::vector<std::string_view>& arguments, std::ostream& out,
                     std::ostream& err, const CommandEnvironment& environment);

// The commands' part of --help.
extern const std::string_view script_usage;

}  // namespace tracker
