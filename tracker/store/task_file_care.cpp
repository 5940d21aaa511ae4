// Looking after a task file from the command line: the check and the
// restoring of a daily backup.

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "tracker/store/backups.h"
#include "tracker/store/schema.h"
#include "tracker/store/sqlite.h"
#include "tracker/store/task_store.h"

namespace tracker {

namespace {

std::string name_of(const std::filesystem::path& path) {
    return path.filename().string();
}

// The problems SQLite's integrity check found: empty when there are none.
std::vector<std::string> integrity_problems(sqlite::Database& database) {
    sqlite::Statement check(database, "PRAGMA integrity_check");
    std::vector<std::string> problems;
    while (check.step()) {
        if (auto line = check.text(0); line != "ok") {
            problems.push_back(std::move(line));
        }
    }
    return problems;
}

// The current file's copy kept before a restore: NAME.tsk.replaced-YYYYMMDD-HHMMSS.
std::filesystem::path replaced_copy(const std::filesystem::path& path) {
    const std::time_t clock = std::time(nullptr);
    std::tm local{};
    localtime_r(&clock, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, ".replaced-%Y%m%d-%H%M%S", &local);
    std::filesystem::path copy = path;
    copy += stamp;
    return copy;
}

// Copies the current file aside, through SQLite when it is a database (the
// writes still in its log included), byte for byte when it is not.
void keep_current(const std::filesystem::path& path) {
    const auto copy = replaced_copy(path);
    try {
        const auto current = sqlite::open_readable(path);
        copy_database(*current, copy);
    } catch (const StoreError&) {
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(
            copy, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
}

}  // namespace

bool check_task_file(const std::filesystem::path& path, std::string& report) {
    const std::string name = name_of(path);
    // What keeps the file from being read is said as it is.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        report = name + (errno == ENOENT ? ": no such task file"
                                         : ": " + std::string(std::strerror(errno)));
        return false;
    }
    ::close(fd);
    if (!std::filesystem::is_regular_file(path)) {
        report = name + " is not a task file";
        return false;
    }
    try {
        const auto database = sqlite::open_readable(path);
        check_kind_and_version(*database);
        const auto problems = integrity_problems(*database);
        if (!problems.empty()) {
            report = damaged_message(path) + " (" + problems.front() + ")";
            return false;
        }
        const auto tasks = database->integer("PRAGMA user_version") > 0
                               ? database->integer("SELECT count(*) FROM tasks")
                               : 0;
        report = name + " is sound: " + std::to_string(tasks) + " tasks";
        return true;
    } catch (const StoreError& error) {
        report = error.cause() == StoreError::Cause::damaged
                     ? damaged_message(path) + " (" + error.what() + ")"
                     : std::string(error.what());
        return false;
    }
}

void restore_backup(const std::filesystem::path& path, Date day) {
    const auto backup = backup_path(path, day);
    if (!std::filesystem::is_regular_file(backup)) {
        throw StoreError("there is no backup " + name_of(backup));
    }
    const auto opened = sqlite::open_readable(backup);
    sqlite::Database& source = *opened;
    if (source.integer("PRAGMA application_id") != task_file_application_id ||
        !integrity_problems(source).empty()) {
        throw StoreError(name_of(backup) + " is damaged and cannot be restored");
    }
    if (std::filesystem::exists(path)) {
        keep_current(path);
    }
    // Written through SQLite into the file in place when it is a database, so
    // a program that has it open sees the restored tasks; a file that is no
    // database is replaced whole.
    try {
        sqlite::Database target(path, SQLITE_OPEN_READWRITE);
        sqlite3_busy_timeout(target.handle(), 3000);
        sqlite3_backup* copy =
            sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
        if (copy == nullptr) {
            target.fail(sqlite3_errcode(target.handle()));
        }
        sqlite3_backup_step(copy, -1);
        const int code = sqlite3_backup_finish(copy);
        if (code != SQLITE_OK) {
            target.fail(code);
        }
    } catch (const StoreError&) {
        // The logs beside it belonged to what is being replaced.
        for (const char* log : {"-wal", "-shm"}) {
            auto stale = path;
            stale += log;
            std::filesystem::remove(stale);
        }
        copy_database(source, path);
    }
}

}  // namespace tracker
