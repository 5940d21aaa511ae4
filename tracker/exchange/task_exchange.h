#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tracker/exchange/exchanged_tasks.h"
#include "tracker/store/task_store.h"

namespace tracker {

// Each format's reader and writer.
std::unique_ptr<TaskReader> task_reader(ExchangeFormat format, std::istream& in,
                                        const ReadContext& context);
// `now` (seconds since the epoch) stamps an iCalendar file.
std::unique_ptr<TaskWriter> task_writer(ExchangeFormat format, std::ostream& out, std::int64_t now);

struct ImportOptions {
    ReadContext context;
    bool older_wins = false;  // apply a copy older than the stored task too
};

// What an import did, in one form for every format: counts, and each
// conflict, task left out, thing kept aside and change, with its line; or
// why the file was refused whole (then nothing was stored).
struct ImportReport {
    std::size_t added = 0;
    std::size_t updated = 0;
    std::size_t unchanged = 0;
    std::vector<FileProblem> conflicts;
    std::vector<FileProblem> skipped;
    std::vector<FileProblem> kept_aside;
    std::vector<FileProblem> left_out;
    std::vector<FileProblem> changes;  // what was made to fit, how tasks were found
    std::optional<FileProblem> broken;
};

// Reads the file item by item and stores its tasks in one transaction: a
// task whose identity the task file knows is updated with what the file
// carries, the others are added.
ImportReport import_tasks(TaskStore& store, ExchangeFormat format, std::istream& in,
                          const ImportOptions& options);

// Every task of the file with its notes and identity, in the default order,
// written one at a time.
void export_tasks(TaskStore& store, ExchangeFormat format, std::ostream& out, std::int64_t now);

// "Added 3, updated 1, unchanged 0, conflicts 1, skipped 1, kept aside 0,
// left out 0." and a line for each ("line 7: skipped: no task text"); for
// a broken file, its one line.
std::string describe(const ImportReport& report);

}  // namespace tracker
