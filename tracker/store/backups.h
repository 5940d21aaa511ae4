#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "dates/date.h"
#include "store/sqlite.h"

namespace tracker {

inline constexpr std::size_t backups_kept = 7;

// NAME.tsk.YYYY-MM-DD beside the task file.
std::filesystem::path backup_path(const std::filesystem::path& task_file, Date day);
// The days that have a backup beside the task file, newest first.
std::vector<Date> backup_days(const std::filesystem::path& task_file);

// A consistent copy of the open database at `target` (SQLite's online
// backup), mode 0600, written whole or not at all.
void copy_database(sqlite::Database& source, const std::filesystem::path& target);

// The day's backup when there is none yet; the copies older than the seven
// newest are removed.
void make_daily_backup(sqlite::Database& source, const std::filesystem::path& task_file,
                       Date today);

// "NAME is damaged; the newest backup is NAME.tsk.YYYY-MM-DD" (or that there is none).
std::string damaged_message(const std::filesystem::path& task_file);

}  // namespace tracker
