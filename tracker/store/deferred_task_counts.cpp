#include "tracker/store/deferred_task_counts.h"

namespace tracker {

DeferredTaskCounts::DeferredTaskCounts(sqlite::Database& database) : database_(database) {
    sqlite::Statement triggers(database_,
                               "SELECT name, sql FROM sqlite_schema WHERE type = 'trigger'"
                               " AND name GLOB 'counts_of_*'");
    std::vector<std::string> names;
    while (triggers.step()) {
        names.push_back(triggers.text(0));
        count_triggers_.push_back(triggers.text(1));
    }
    for (const std::string& name : names) {
        database_.execute(("DROP TRIGGER \"" + name + "\"").c_str());
    }
}

void DeferredTaskCounts::catch_up() {
    database_.execute(
        "DELETE FROM task_counts;"
        " INSERT INTO task_counts (finished, due_up, tasks)"
        " SELECT finished, due_up, count(*) FROM tasks GROUP BY finished, due_up;");
    for (const std::string& trigger : count_triggers_) {
        database_.execute(trigger.c_str());
    }
}

}  // namespace tracker
