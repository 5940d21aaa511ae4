#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tracker/store/sqlite.h"
#include "tracker/store/task.h"
#include "tracker/sync/task_component.h"

namespace tracker {

// An item of the collection as it was at the last sync: its task (none for
// an item that holds no task), ETag, the task's version then, and its text,
// the base of the next merge.
struct SyncedItem {
    std::string href;
    std::optional<TaskId> task;
    std::string etag;
    std::int64_t synced_version = 0;
    std::string base;
};

// An item whose task was deleted here, until the server has been told.
struct LocalDeletion {
    std::string href;
    std::string etag;
    std::string base;
};

struct LocalTask {
    TaskId id = 0;
    std::int64_t version = 0;
    std::int64_t created = 0;
    std::int64_t changed = 0;
    std::string uid;       // the one it came with, else the one made of its id
    bool has_uid = false;  // the task file holds a UID for it
    TaskwrightFields fields;
};

// What the sync keeps in the task file, and the tasks it reads and writes
// there, on a connection of its own. Every write is one transaction holding
// the task and the item's new state together, so a sync cut off anywhere
// leaves the file consistent and resumes from there.
class SyncStatus {
public:
    // The file must already be at the current schema (opened as a task file).
    explicit SyncStatus(const std::filesystem::path& task_file);

    std::vector<SyncedItem> items();
    std::vector<LocalDeletion> deletions();
    std::vector<LocalTask> tasks();

    std::optional<std::string> setting(const std::string& name);
    void set_setting(const std::string& name, const std::string& value);

    // The item as now on the server, with its task: `fields`, when given,
    // are written to the task first. False, and nothing written, when the
    // task changed here since `expected_version` was read.
    bool keep(const std::string& href, const std::string& etag, const std::string& text,
              TaskId task, std::int64_t expected_version, const TaskwrightFields* fields);
    // Gives a task that has none the identity it goes to the server with,
    // before it is sent, so that a sync cut off finds it there again. Not a
    // change of the task.
    void give_uid(TaskId task, const std::string& uid);
    // The repeating tasks without a UID whose finished occurrences name
    // them: each is given one before the sync, so that the occurrences'
    // RELATED-TO names the UID the series goes to the server with.
    std::vector<TaskId> series_without_uid();
    // Finished occurrences received before their series in this sync are
    // linked to it once everything is here.
    void link_unlinked_occurrences();
    // A task that came from the server: added with the item.
    TaskId add(const std::string& href, const std::string& etag, const std::string& text,
               const TaskwrightFields& fields, const std::string& uid, std::int64_t created);
    // An item that holds no task, kept so it is not fetched again.
    void keep_other(const std::string& href, const std::string& etag, const std::string& text);
    // The server deleted the item: its task goes too, unless it changed here
    // since `expected_version` (false).
    bool remove(const std::string& href, TaskId task, std::int64_t expected_version);
    // Forgets the item and any deletion of it.
    void forget(const std::string& href);
    // Forgets every item, deletion and sync token: for another collection.
    void start_over();

private:
    void write_fields(TaskId task, const TaskwrightFields& fields);
    // A finished occurrence received names its series by UID: linked to the
    // task holding it, or kept for link_unlinked_occurrences().
    void link_series(TaskId task, const std::string& series_uid);
    void write_item(const std::string& href, std::optional<TaskId> task, const std::string& etag,
                    std::int64_t version, const std::string& text);
    std::optional<std::int64_t> version_of(TaskId task);

    std::unique_ptr<sqlite::Database> database_;
    std::vector<std::pair<TaskId, std::string>> unlinked_;
};

}  // namespace tracker
