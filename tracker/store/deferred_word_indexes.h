#pragma once

#include <optional>
#include <string>
#include <vector>
#include "tracker/store/sqlite.h"
#include "tracker/store/task.h"

namespace tracker {

// The full-text indexes brought up to date once, at the end of a transaction
// that adds or changes many tasks: FTS5 writes out what each statement gave
// it, and a trigger makes every statement that fires it keep a journal of its
// own, which task by task costs many times the task itself. Meanwhile the
// tasks added come after the last one there was, and what the indexes held of
// a task whose text or notes change is noted beforehand (words_due()).
// Made and caught up inside the one transaction.
class DeferredWordIndexes {
public:
    // Drops the indexes' triggers.
    explicit DeferredWordIndexes(sqlite::Database& database);

    // Notes what the indexes hold of a task there was before, before its
    // text or notes change.
    void words_due(TaskId id, bool text_changes, bool notes_change);

    // What the indexes held of the tasks and notes changed goes, what the new
    // and changed ones hold now comes in, each in one statement; the file's
    // own triggers come back.
    void catch_up();

private:
    sqlite::Database& database_;
    std::vector<std::string> word_triggers_;  // the statements that make them again
    TaskId last_before_ = 0;                  // the last task there was before
    std::optional<sqlite::Statement> text_due_;
    std::optional<sqlite::Statement> notes_due_;
};

}  // namespace tracker
