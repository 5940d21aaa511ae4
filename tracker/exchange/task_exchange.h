#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/exchanged_tasks.h"
#include "store/task_store.h"

namespace tracker {

ReadTasks read_tasks(ExchangeFormat format, std::string_view bytes);
// `now` (seconds since the epoch) stamps an iCalendar file.
std::string write_tasks(ExchangeFormat format, const std::vector<ExchangedTask>& tasks,
                        std::int64_t now);

// What an import did: counts, the tasks left out and why, or why the file
// was refused whole (then nothing was stored).
struct ImportReport {
    std::size_t added = 0;
    std::size_t updated = 0;
    std::size_t unchanged = 0;
    std::vector<FileProblem> skipped;
    std::optional<FileProblem> broken;
};

// Reads the file's bytes and stores its tasks in one transaction: a task
// whose identity the task file knows is updated, the others are added.
ImportReport import_tasks(TaskStore& store, ExchangeFormat format, std::string_view bytes);

// Every task of the file with its notes and identity, in the default order.
std::string export_tasks(TaskStore& store, ExchangeFormat format, std::int64_t now);

// "Added 3, updated 1, unchanged 0, skipped 1." and a line for each task
// left out ("line 7: no task text"); for a broken file, its one line.
std::string describe(const ImportReport& report);

}  // namespace tracker
