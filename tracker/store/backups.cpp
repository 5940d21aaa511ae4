#include "store/backups.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "store/task_store.h"

namespace tracker {

namespace {

constexpr std::size_t iso_date_length = 10;  // YYYY-MM-DD

std::filesystem::path with_suffix(const std::filesystem::path& path, const std::string& suffix) {
    std::filesystem::path result = path;
    result += suffix;
    return result;
}

// A new empty file beside `target`, mode 0600, its name unique: two programs
// opening the same file on a new day both make the day's copy.
std::filesystem::path create_partial_file(const std::filesystem::path& target) {
    std::string name = target.string() + ".partial-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        throw StoreError(target.filename().string() + ": " + std::strerror(errno));
    }
    ::close(fd);
    return name;
}

}  // namespace

std::filesystem::path backup_path(const std::filesystem::path& task_file, Date day) {
    return with_suffix(task_file, "." + to_iso(day));
}

std::vector<Date> backup_days(const std::filesystem::path& task_file) {
    std::vector<Date> days;
    const std::string prefix = task_file.filename().string() + ".";
    std::error_code error;
    const auto folder = task_file.has_parent_path() ? task_file.parent_path() : ".";
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() != prefix.size() + iso_date_length || !name.starts_with(prefix)) {
            continue;
        }
        if (const auto day = from_iso(std::string_view(name).substr(prefix.size()))) {
            days.push_back(*day);
        }
    }
    std::sort(days.begin(), days.end(), std::greater<>());
    return days;
}

void copy_database(sqlite::Database& source, const std::filesystem::path& target) {
    const auto partial = create_partial_file(target);
    {
        sqlite::Database copy(partial, SQLITE_OPEN_READWRITE);
        sqlite3_backup* backup =
            sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
        if (backup == nullptr) {
            std::filesystem::remove(partial);
            copy.fail(sqlite3_errcode(copy.handle()));
        }
        sqlite3_backup_step(backup, -1);
        const int code = sqlite3_backup_finish(backup);
        if (code != SQLITE_OK) {
            std::filesystem::remove(partial);
            source.fail(code);
        }
    }
    std::filesystem::rename(partial, target);
}

void make_daily_backup(sqlite::Database& source, const std::filesystem::path& task_file,
                       Date today) {
    const auto target = backup_path(task_file, today);
    if (std::filesystem::exists(target)) {
        return;
    }
    copy_database(source, target);
    const auto days = backup_days(task_file);
    for (std::size_t old = backups_kept; old < days.size(); ++old) {
        std::error_code ignored;  // a copy that cannot go now goes next time
        std::filesystem::remove(backup_path(task_file, days[old]), ignored);
    }
}

std::string damaged_message(const std::filesystem::path& task_file) {
    const std::string name = task_file.filename().string();
    const auto days = backup_days(task_file);
    if (days.empty()) {
        return name + " is damaged, and there is no backup beside it";
    }
    return name + " is damaged; the newest backup is " +
           backup_path(task_file, days.front()).filename().string();
}

}  // namespace tracker
