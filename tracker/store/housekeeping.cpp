#include "tracker/store/housekeeping.h"

#include <sqlite3.h>

#include "tracker/store/backups.h"
#include "tracker/store/task_store.h"

namespace tracker {

Housekeeping::Housekeeping(const std::filesystem::path& path, Date today)
    : snapshot_(std::make_unique<sqlite::Database>(path, SQLITE_OPEN_READONLY)) {
    // A read transaction begins at its first read: from here on this
    // connection sees the file as it now stands.
    snapshot_->execute("BEGIN");
    snapshot_->integer("SELECT count(*) FROM sqlite_schema");
    thread_ = std::thread([this, path, today] { run(path, today); });
}

Housekeeping::~Housekeeping() {
    wait();
}

void Housekeeping::wait() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::optional<std::string> Housekeeping::damage() const {
    const std::lock_guard lock(mutex_);
    return damage_;
}

std::optional<std::string> Housekeeping::backup_failure() const {
    const std::lock_guard lock(mutex_);
    return backup_failure_;
}

void Housekeeping::run(const std::filesystem::path& path, Date today) {
    try {
        if (snapshot_->integer(
                "SELECT count(*) FROM pragma_quick_check WHERE quick_check <> 'ok'") > 0) {
            const std::lock_guard lock(mutex_);
            damage_ = damaged_message(path);
        } else {
            make_daily_backup(*snapshot_, path, today);
        }
    } catch (const StoreError& error) {
        // A damaged file may fail the check itself; a backup that cannot be
        // written now is named, and made at the next opening.
        const std::lock_guard lock(mutex_);
        if (error.cause() == StoreError::Cause::damaged) {
            damage_ = damaged_message(path);
        } else {
            backup_failure_ = "The day's backup " + backup_path(path, today).filename().string() +
                              " could not be made (" + error.what() + ")";
        }
    }
    snapshot_.reset();  // ends the read transaction
    finished_ = true;
}

}  // namespace tracker
