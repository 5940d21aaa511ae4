#pragma once

#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/temporary_directory.h"
#include "tracker/store/task_store.h"

namespace tracker_test {

inline constexpr tracker::Date day_one{2026, 3, 2};

inline tracker::Date day(int number) {
    return tracker::add_days(day_one, number - 1);
}

inline tracker::Task make_task(std::string text, int priority = tracker::default_priority,
                               std::string category = {}) {
    tracker::Task task;
    task.text = std::move(text);
    task.priority = priority;
    task.category = std::move(category);
    return task;
}

inline unsigned mode_of(const std::filesystem::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 07777u;
}

// Until the day's check and backup, run beside the store, have ended.
inline void wait_for_housekeeping(const tracker::TaskStore& store) {
    while (!store.housekeeping_finished()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// A raw connection, for what the store's interface does not show.
class RawDatabase {
public:
    explicit RawDatabase(const std::filesystem::path& path,
                         int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db_, flags, nullptr), SQLITE_OK);
    }
    ~RawDatabase() { sqlite3_close(db_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void execute(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
    }
    // The first column of the first row, as text.
    std::string value(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        std::string result;
        if (sqlite3_step(statement) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(statement, 0);
            result = text ? reinterpret_cast<const char*>(text) : "";
        }
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3* db_ = nullptr;
};

// A fresh folder with a task file name in it.
class TaskFileTest : public ::testing::Test {
protected:
    test_support::TemporaryDirectory folder_;
    std::filesystem::path file_ = folder_ / "HOME.TSK";

    std::unique_ptr<tracker::TaskStore> open_store(tracker::Date today = day_one) {
        return tracker::TaskStore::open(file_, today);
    }
};

}  // namespace tracker_test
