/*
 * Plays one machine with its own task file, so a test can set several of them against one
 * collection. The constructor makes the file and its sync settings; after that the methods edit
 * tasks, sync, and give the tasks as sorted lines by which two files can be compared. No store is
 * held between calls: the task methods open the file afresh, so what one call stored is what the
 * next one reads.
 */
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/temporary_directory.h"
#include "tests/tracker/sync/calendar_server.h"
#include "tracker/store/task_store.h"
#include "tracker/sync/sync_run.h"
#include "tracker/sync/sync_settings.h"

namespace test_support {

// Fixed, so the tests know the date that conflict notes will carry, as in "[2026-12-17, changed on
// both sides;".
inline const tracker::Date sync_today{2026, 12, 17};

// A task file on one "machine", syncing with a collection.
class SyncedFile {
public:
    SyncedFile(const std::string& path, const std::string& collection_url,
               tracker::SyncSettingChanges more = {})
        : path_(path) {
        tracker::TaskStore::open(path_, sync_today);
        more.emplace_back("url", collection_url);
        more.emplace_back("timeout", "10");
        const auto problem = tracker::change_sync_settings(path_, more);
        EXPECT_FALSE(problem) << problem.value_or("");
    }

    std::unique_ptr<tracker::TaskStore> store() const {
        return tracker::TaskStore::open(path_, sync_today);
    }

    tracker::SyncReport sync() const { return tracker::synchronize(path_, sync_today); }

    tracker::Task add(const std::string& text, int priority = 5) const {
        tracker::Task task;
        task.text = text;
        task.priority = priority;
        return store()->add(task);
    }

    // The task with this text; fails the test when there is not exactly one.
    tracker::Task find(const std::string& text) const {
        std::vector<tracker::Task> found;
        for (const auto& task : store()->all_tasks()) {
            if (task.text == text) {
                found.push_back(task);
            }
        }
        EXPECT_EQ(found.size(), 1u) << "tasks holding '" << text << "' in " << path_;
        // The expectation above does not stop the test, so an empty result must not reach front().
        return found.empty() ? tracker::Task{} : found.front();
    }

    void change(const std::string& text, const std::function<void(tracker::Task&)>& edit) const {
        const auto store = this->store();
        // The store is given the task as read along with the edited copy; a result other than
        // stored fails the test.
        const tracker::Task before = find(text);
        tracker::Task after = before;
        edit(after);
        EXPECT_EQ(store->change(before, after), tracker::ChangeOutcome::stored);
    }

    void remove(const std::string& text) const {
        EXPECT_EQ(store()->remove(find(text)), tracker::ChangeOutcome::stored);
    }

    // Each task as one comparable line: text, priority, category, due, done, notes.
    std::vector<std::string> summary() const {
        const auto store = this->store();
        std::vector<std::string> lines;
        for (const auto& task : store->all_tasks()) {
            lines.push_back(task.text + "|" + std::to_string(task.priority) + "|" + task.category +
                            "|" + (task.due ? tracker::to_iso(*task.due) : "") + "|" +
                            (task.done ? tracker::to_iso(*task.done) : "") + "|" +
                            store->notes(task.id));
        }
        // The order of tasks can differ between two files, so the lines leave out the ids and are
        // sorted.
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace test_support
