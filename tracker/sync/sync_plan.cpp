#include "tracker/sync/sync_plan.h"

#include <algorithm>
#include <unordered_map>

namespace tracker {

namespace {

enum class RemoteState { same, changed, gone };

RemoteState remote_state(const RemoteListing& remote, const std::string& href,
                         const std::string& etag) {
    const auto found = remote.items.find(href);
    if (found != remote.items.end()) {
        return found->second == etag ? RemoteState::same : RemoteState::changed;
    }
    if (remote.complete || remote.removed.contains(href)) {
        return RemoteState::gone;
    }
    return RemoteState::same;
}

}  // namespace

SyncPlan plan_sync(const std::vector<SyncedItem>& items,
                   const std::vector<LocalDeletion>& deletions, const std::vector<LocalTask>& tasks,
                   const RemoteListing& remote) {
    SyncPlan plan;
    std::unordered_map<TaskId, const LocalTask*> by_id;
    for (const auto& task : tasks) {
        by_id.emplace(task.id, &task);
    }
    std::set<std::string> known;
    const auto add = [&plan](SyncStep step, const std::string& href) -> PlannedStep& {
        plan.steps.push_back({step, href, std::nullopt, std::nullopt, {}});
        if (step == SyncStep::receive || step == SyncStep::merge ||
            step == SyncStep::restore_here || step == SyncStep::receive_new) {
            plan.to_fetch.push_back(href);
        }
        return plan.steps.back();
    };

    for (const auto& deletion : deletions) {
        known.insert(deletion.href);
        switch (remote_state(remote, deletion.href, deletion.etag)) {
            case RemoteState::same:
                add(SyncStep::send_deletion, deletion.href).etag = deletion.etag;
                break;
            case RemoteState::changed:
                add(SyncStep::restore_here, deletion.href);
                break;
            case RemoteState::gone:
                add(SyncStep::forget, deletion.href);
                break;
        }
    }
    std::set<TaskId> synced_tasks;
    for (const auto& item : items) {
        known.insert(item.href);
        const RemoteState there = remote_state(remote, item.href, item.etag);
        if (!item.task) {  // an item that held no task
            if (there == RemoteState::changed) {
                add(SyncStep::receive_new, item.href);
            } else if (there == RemoteState::gone) {
                add(SyncStep::forget, item.href);
            }
            continue;
        }
        const auto found = by_id.find(*item.task);
        if (found == by_id.end()) {
            continue;  // deleted since the deletions were read: the next sync sends it
        }
        synced_tasks.insert(*item.task);
        const LocalTask& task = *found->second;
        const bool changed_here = task.version != item.synced_version;
        std::optional<SyncStep> step;
        if (there == RemoteState::gone) {
            step = changed_here ? SyncStep::send_again : SyncStep::remove_here;
        } else if (there == RemoteState::changed) {
            step = changed_here ? SyncStep::merge : SyncStep::receive;
        } else if (changed_here) {
            step = SyncStep::send_change;
        }
        if (step) {
            PlannedStep& planned = add(*step, item.href);
            planned.task = task;
            planned.item = item;
        }
    }
    for (const auto& [href, etag] : remote.items) {
        if (!known.contains(href)) {
            add(SyncStep::receive_new, href);
        }
    }
    for (const auto& task : tasks) {
        if (!synced_tasks.contains(task.id)) {
            add(SyncStep::send_new, "").task = task;
        }
    }
    // Deletions and what comes in first: a task sent anew may take the name
    // of one deleted, and one received may be the same as one to be sent.
    std::stable_sort(plan.steps.begin(), plan.steps.end(),
                     [](const PlannedStep& a, const PlannedStep& b) { return a.step < b.step; });
    return plan;
}

}  // namespace tracker
