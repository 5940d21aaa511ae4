/*
 * Keeps dated copies of the task file beside it and clears away files left half made. PartialFile
 * builds a file under a temporary, locked name; it gets its real name by a rename or a hard link,
 * and the destructor removes the temporary name unless a rename used it up. make_daily_backup()
 * copies through copy_database(), then deletes the oldest copies. No list of copies is stored:
 * backup_days() finds them by their names, so the functions that make names and those that
 * recognise them must agree.
 */
#include "tracker/store/backups.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <system_error>

#include "tracker/store/task_store.h"

namespace tracker {

namespace {

constexpr std::size_t iso_date_length = 10;  // YYYY-MM-DD

// Adds to the last name itself, where operator/ would start a new path component.
std::filesystem::path with_suffix(const std::filesystem::path& path, const std::string& suffix) {
    std::filesystem::path result = path;
    result += suffix;
    return result;
}

constexpr const char* partial_marker = ".partial-";

[[noreturn]] void throw_errno(const std::filesystem::path& path, int error) {
    throw StoreError(path.filename().string() + ": " + std::strerror(error),
                     StoreError::Cause::cannot_write);
}

// A file another program may be writing: it holds a lock (flock) on it.
bool held_by_another(int fd) {
    // Taking the lock is the test: on success this descriptor holds it until closed. A failure of
    // any kind counts as held, which leaves the file alone.
    return ::flock(fd, LOCK_EX | LOCK_NB) != 0;
}

}  // namespace

PartialFile::PartialFile(const std::filesystem::path& target) {
    // The temporary name lies in the target's own folder, as neither a rename nor a hard link can
    // cross file systems. mkostemp() replaces the six X's in this string; remove_stale_partials()
    // counts on six.
    std::string name = target.string() + partial_marker + "XXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        throw StoreError(target.filename().string() + ": " + std::strerror(errno),
                         StoreError::Cause::cannot_write);
    }
    // Held until the file is in place or gone, so that no other program
    // takes it for a leftover meanwhile.
    ::flock(fd_, LOCK_EX);
    path_ = name;
}

PartialFile::~PartialFile() {
    // After a hard link kept_ is still false: only the temporary name goes, and the file lives on
    // under the target's.
    if (!kept_) {
        remove_with_companions(path_);
    }
    ::close(fd_);
}

void PartialFile::put_in_place(const std::filesystem::path& target) {
    std::filesystem::rename(path_, target);
    // Set after the rename, so that when it throws the destructor still removes the file.
    kept_ = true;
}

void PartialFile::sync() {
    if (::fsync(fd_) != 0) {
        throw_errno(path_, errno);
    }
}

bool PartialFile::link_in_place(const std::filesystem::path& target) {
    // link() makes the name only if it is free, in one step, so an existing target is left as it
    // is, where a rename would replace it.
    if (::link(path_.c_str(), target.c_str()) != 0) {
        const int error = errno;
        if (error == EEXIST) {
            return false;
        }
        if (error != EPERM && error != ENOTSUP && error != EOPNOTSUPP) {
            throw_errno(target, error);
        }
        // A file system without hard links: a rename, checked just before.
        if (std::filesystem::exists(target)) {
            return false;
        }
        try {
            put_in_place(target);
        } catch (const std::filesystem::filesystem_error& failure) {
            throw_errno(target, failure.code().value());
        }
    }
    // The new name is stored in the folder, so the folder is synced as well. A bare file name has
    // no parent path and means the current folder. If the folder cannot be opened the result is
    // still true, the file being in place.
    const auto folder = target.has_parent_path() ? target.parent_path() : ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

void remove_with_companions(const std::filesystem::path& path) {
    std::error_code ignored;
    // The file itself goes last: if removal is cut short, its name is still there for
    // remove_stale_partials() to find, while the companions' longer names do not fit that pattern.
    for (const char* suffix : {"-journal", "-wal", "-shm", ""}) {
        std::filesystem::remove(with_suffix(path, suffix), ignored);
    }
}

void remove_stale_partials(const std::filesystem::path& task_file) {
    const std::string name = task_file.filename().string();
    const auto folder = task_file.has_parent_path() ? task_file.parent_path() : ".";
    std::vector<std::filesystem::path> stale;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string other = entry.path().filename().string();
        const std::size_t marker = other.rfind(partial_marker);
        // NAME.partial-XXXXXX, a new task file being made, and
        // NAME.YYYY-MM-DD.partial-XXXXXX, a backup being copied.
        if (marker == std::string::npos || !other.starts_with(name) ||
            other.size() != marker + std::strlen(partial_marker) + 6 ||
            (marker != name.size() && marker != name.size() + 1 + iso_date_length)) {
            continue;
        }
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            continue;
        }
        struct stat status {};
        // An empty one may be one another program made a moment ago and has
        // not locked yet.
        const bool young_and_empty =
            ::fstat(fd, &status) != 0 ||
            (status.st_size == 0 && status.st_mtime + 60 > std::time(nullptr));
        // The lock is tried second, so a young empty file is not locked here just as its maker is
        // about to lock it. A failed fstat() counts as young.
        if (!young_and_empty && !held_by_another(fd)) {
            stale.push_back(entry.path());
        }
        ::close(fd);
    }
    // Removed after the scan, so that the folder does not change while it is being read.
    for (const auto& path : stale) {
        remove_with_companions(path);
    }
}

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
        // The exact length leaves out partial copies, whose names go on after the date; from_iso()
        // then drops names of the right length that hold no date.
        if (name.size() != prefix.size() + iso_date_length || !name.starts_with(prefix)) {
            continue;
        }
        if (const auto day = from_iso(std::string_view(name).substr(prefix.size()))) {
            days.push_back(*day);
        }
    }
    // Newest first: damaged_message() takes the front one, and make_daily_backup() deletes from
    // the far end.
    std::sort(days.begin(), days.end(), std::greater<>());
    return days;
}

void copy_database(sqlite::Database& source, const std::filesystem::path& target) {
    PartialFile partial(target);
    {
        // Opened without the create flag, as PartialFile has already made the file. The inner
        // block ends this connection before the rename.
        sqlite::Database copy(partial.path(), SQLITE_OPEN_READWRITE);
        sqlite3_backup* backup =
            sqlite3_backup_init(copy.handle(), "main", source.handle(), "main");
        if (backup == nullptr) {
            // sqlite3_backup_init() leaves its error code on the target's connection, not the
            // source's.
            copy.fail(sqlite3_errcode(copy.handle()));
        }
        sqlite3_backup_step(backup, -1);
        const int code = sqlite3_backup_finish(backup);
        if (code != SQLITE_OK) {
            copy.fail(code);
        }
        // A copy is a file at rest: without a log mode, reading it later
        // makes no -wal or -shm beside it.
        copy.execute("PRAGMA journal_mode = DELETE");
    }
    try {
        partial.put_in_place(target);
    } catch (const std::filesystem::filesystem_error& error) {
        throw StoreError(target.filename().string() + ": " + error.code().message(),
                         StoreError::Cause::cannot_write);
    }
}

void make_daily_backup(sqlite::Database& source, const std::filesystem::path& task_file,
                       Date today) {
    const auto target = backup_path(task_file, today);
    // The day's first copy stands; later calls that day do nothing.
    if (std::filesystem::exists(target)) {
        return;
    }
    // Copying comes before deleting: if it throws, the older copies all remain.
    copy_database(source, target);
    // Copies dated after today (a clock that was wrong) are left alone and
    // count for nothing: today's copy is always kept.
    std::vector<Date> days = backup_days(task_file);
    std::erase_if(days, [today](Date day) { return today < day; });
    // With the newest first, the indexes from backups_kept on are the oldest: if it were 3 and
    // there were 5 copies, days[3] and days[4] would go.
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
    // Newest by the date in its name; copies dated after today are not left out here.
    return name + " is damaged; the newest backup is " +
           backup_path(task_file, days.front()).filename().string();
}

}  // namespace tracker
