#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "tracker/dates/date.h"
#include "tracker/store/sqlite.h"

namespace tracker {

// The day's integrity check and backup of a task file, run beside the
// program rather than before its first screen: a connection of its own holds
// a read transaction begun when the file was opened, so that in WAL mode the
// check and the copy see the file as it was then, whatever is stored
// meanwhile, and hold up no change.
class Housekeeping {
public:
    // Takes the snapshot now; the check and the backup run in a thread.
    Housekeeping(const std::filesystem::path& path, Date today);
    ~Housekeeping();
    Housekeeping(const Housekeeping&) = delete;
    Housekeeping& operator=(const Housekeeping&) = delete;

    bool finished() const { return finished_; }
    // The message when the check found the file damaged (no backup is made
    // then, so that a sound copy is not pushed out of the seven kept).
    std::optional<std::string> damage() const;
    // Why the day's backup could not be made, when it could not.
    std::optional<std::string> backup_failure() const;
    void wait();

private:
    void run(const std::filesystem::path& path, Date today);

    std::unique_ptr<sqlite::Database> snapshot_;
    std::atomic<bool> finished_{false};
    mutable std::mutex mutex_;
    std::optional<std::string> damage_;
    std::optional<std::string> backup_failure_;
    std::thread thread_;
};

}  // namespace tracker
