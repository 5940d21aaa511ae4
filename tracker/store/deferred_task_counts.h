#pragma once

#include <string>
#include <vector>

#include "tracker/store/sqlite.h"

namespace tracker {

// The counts the file keeps of its tasks (task_counts) worked out once, at
// the end of a transaction that adds or changes many tasks, rather than by
// a trigger on each: a statement that fires a trigger keeps a journal of its
// own. Made and caught up inside the one transaction.
class DeferredTaskCounts {
public:
    // Drops the counts' triggers.
    explicit DeferredTaskCounts(sqlite::Database& database);

    // Counts the tasks afresh; the triggers come back.
    void catch_up();

private:
    sqlite::Database& database_;
    std::vector<std::string> count_triggers_;  // the statements that make them again
};

}  // namespace tracker
