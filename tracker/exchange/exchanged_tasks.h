#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/task_store.h"

namespace tracker {

// The files tasks move in to and out of other programs.
enum class ExchangeFormat { csv, icalendar, todo_txt };

// "csv", "ics" or "todotxt", as the command line names them.
std::optional<ExchangeFormat> exchange_format_named(std::string_view name);

// Where in a file something was found, and what: a task left out, or the
// reason the whole file is refused.
struct FileProblem {
    std::size_t line = 0;  // 1 is the first
    std::string reason;
};

struct ReadTask {
    IncomingTask incoming;
    std::size_t line = 0;  // where the task starts
};

// A file read whole: the tasks in it, the ones left out and why, or the
// reason it could not be read at all (then no task is taken from it).
struct ReadTasks {
    std::vector<ReadTask> tasks;
    std::vector<FileProblem> skipped;
    std::optional<FileProblem> broken;
};

// The same three parts go out as come in: the task (UTF-8), its
// notes, its identity. Files hold UTF-8.
using ExchangedTask = IncomingTask;

}  // namespace tracker
