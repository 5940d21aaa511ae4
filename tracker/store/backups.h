#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "tracker/dates/date.h"
#include "tracker/store/sqlite.h"

namespace tracker {

inline constexpr std::size_t backups_kept = 7;

// NAME.tsk.YYYY-MM-DD beside the task file.
std::filesystem::path backup_path(const std::filesystem::path& task_file, Date day);
// The days that have a backup beside the task file, newest first.
std::vector<Date> backup_days(const std::filesystem::path& task_file);

// A new empty file beside `target` (TARGET.partial-XXXXXX), mode 0600, its
// name its own: two programs may be making the same file. Locked while this
// lives, and removed with its logs unless put in place.
class PartialFile {
public:
    explicit PartialFile(const std::filesystem::path& target);
    ~PartialFile();
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Renames it to `target`.
    void put_in_place(const std::filesystem::path& target);
    // Writes what it holds through to the disk.
    void sync();
    // Links it to `target`, which fails where a file is there already (then
    // false, and nothing changes), and makes the new name durable. The
    // partial name goes with the object.
    bool link_in_place(const std::filesystem::path& target);

private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool kept_ = false;
};

// Removes the file and the logs SQLite may have left beside it.
void remove_with_companions(const std::filesystem::path& path);

// Removes the partial files of the task file and its backups that a program
// ended midway left behind (none that another program is still writing).
void remove_stale_partials(const std::filesystem::path& task_file);

// A consistent copy of the open database at `target` (SQLite's online
// backup), mode 0600, written whole or not at all.
void copy_database(sqlite::Database& source, const std::filesystem::path& target);

// The day's backup when there is none yet; of the copies up to today, those
// older than the seven newest are removed.
void make_daily_backup(sqlite::Database& source, const std::filesystem::path& task_file,
                       Date today);

// "NAME is damaged; the newest backup is NAME.tsk.YYYY-MM-DD" (or that there is none).
std::string damaged_message(const std::filesystem::path& task_file);

}  // namespace tracker
