#pragma once

#include <functional>
#include <string>

#include "tracker/store/task.h"

namespace tracker {

// A task as a listing hands it on, with its notes when they were read.
struct ReadAheadTask {
    Task task;
    std::string notes;
};

// Reads tasks with `read` on a thread of its own, a few hundred ahead at
// most, while the calling thread hands each on to `use` in the order read:
// a long listing reads the file and writes its lines side by side. `read`
// fills in the next task and returns true, or returns false at the end. What
// either throws ends both and is thrown here, once the reading has stopped.
void each_read_ahead(const std::function<bool(ReadAheadTask&)>& read,
                     const std::function<void(const ReadAheadTask&)>& use);

}  // namespace tracker
