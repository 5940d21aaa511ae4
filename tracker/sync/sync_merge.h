#pragma once

#include <cstdint>
#include <optional>

#include "tracker/dates/date.h"
#include "tracker/sync/task_component.h"

namespace tracker {

// One side of a task changed on both sides: its fields and when it last
// changed (seconds since the epoch).
struct MergeSide {
    TaskwrightFields fields;
    std::int64_t changed = 0;
};

struct MergedTask {
    TaskwrightFields fields;
    int conflicts = 0;  // fields both sides changed to different values
};

// Merges field by field against `base`, the task as both sides had it at the
// last sync (nothing when there is none: every difference is then a
// conflict). A field only one side changed takes that side's value; a field
// both changed takes the later change's, this file's on a tie, and the other
// value is added to the notes with `today` and the side it came from, so
// nothing is lost.
MergedTask merge_task(const std::optional<TaskwrightFields>& base, const MergeSide& here,
                      const MergeSide& server, Date today);

}  // namespace tracker
