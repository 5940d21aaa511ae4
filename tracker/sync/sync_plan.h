#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tracker/sync/sync_status.h"

namespace tracker {

// What the server said of the collection: every item with its ETag
// (`complete`), or only the items changed and removed since the last sync.
struct RemoteListing {
    bool complete = true;
    std::map<std::string, std::string> items;  // href → ETag
    std::set<std::string> removed;
};

enum class SyncStep {
    send_deletion,  // deleted here, unchanged there: DELETE
    forget,         // gone on both sides, or an item gone that held no task
    remove_here,    // deleted there, unchanged here
    send_again,     // deleted there, changed here: the task is kept and sent anew
    receive,        // changed there, unchanged here
    merge,          // changed on both sides
    send_change,    // changed here, unchanged there
    send_new,       // a task the server has not seen
    restore_here,   // deleted here, changed there: the task is kept
    receive_new,    // an item this file has not seen
};

struct PlannedStep {
    SyncStep step;
    std::string href;                // "" for send_new
    std::optional<LocalTask> task;   // the task here, as read
    std::optional<SyncedItem> item;  // the item as last synced
    std::string etag;                // the item's ETag as last synced, for a deletion
};

// The actions that bring both sides together, in the order they are taken,
// and the items whose text must be fetched first.
struct SyncPlan {
    std::vector<PlannedStep> steps;
    std::vector<std::string> to_fetch;
};

// Compares each side with the state of the last sync; an item neither side
// changed costs nothing.
SyncPlan plan_sync(const std::vector<SyncedItem>& items,
                   const std::vector<LocalDeletion>& deletions, const std::vector<LocalTask>& tasks,
                   const RemoteListing& remote);

}  // namespace tracker
