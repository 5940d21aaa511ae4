#include "tracker/store/sqlite.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "tracker/store/task_file_functions.h"
#include "tracker/store/task_store.h"

namespace tracker::sqlite {

namespace {

// SQLite's count of the memory it holds takes a lock of the whole process
// at every allocation: with the day's check running in a thread beside the
// first screen, each waited on the other (some 20 ms of the first open of the
// day). Nothing here reads the count. Set before SQLite's first use.
void leave_memory_uncounted() {
    static const int once = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    static_cast<void>(once);
}

StoreError::Cause cause_of(int code) {
    switch (code & 0xFF) {
        case SQLITE_NOTADB:
            return StoreError::Cause::not_task_file;
        case SQLITE_CORRUPT:
            return StoreError::Cause::damaged;
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_PERM:
            return StoreError::Cause::cannot_write;
        default:
            return StoreError::Cause::other;
    }
}

std::filesystem::path with_suffix(const std::filesystem::path& path, const char* suffix) {
    auto result = path;
    result += suffix;
    return result;
}

// Whether another connection, of any process, uses the shared memory beside
// a file in log mode: each holds a lock on it while open.
bool shared_memory_in_use(const std::filesystem::path& shm) {
    const int fd = ::open(shm.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return errno != ENOENT;
    }
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    const bool in_use = ::fcntl(fd, F_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
    ::close(fd);
    return in_use;
}

void remove_unused_logs(const std::filesystem::path& path) {
    const auto wal = with_suffix(path, "-wal");
    const auto shm = with_suffix(path, "-shm");
    std::error_code error;
    const auto size = std::filesystem::file_size(wal, error);
    if ((error && error != std::errc::no_such_file_or_directory) || (!error && size != 0) ||
        shared_memory_in_use(shm)) {
        return;
    }
    std::filesystem::remove(wal, error);
    std::filesystem::remove(shm, error);
}

// The path as a URI's path: the characters that end or escape one escaped.
std::string uri_path(const std::filesystem::path& path) {
    std::string uri;
    for (const char c : std::filesystem::absolute(path).string()) {
        if (c == '?' || c == '#' || c == '%') {
            static constexpr char digits[] = "0123456789ABCDEF";
            uri += '%';
            uri += digits[(static_cast<unsigned char>(c) >> 4) & 0xF];
            uri += digits[static_cast<unsigned char>(c) & 0xF];
        } else {
            uri += c;
        }
    }
    return uri;
}

}  // namespace

std::unique_ptr<Database> open_readable(const std::filesystem::path& path) {
    const bool logs_there = std::filesystem::exists(with_suffix(path, "-wal")) ||
                            std::filesystem::exists(with_suffix(path, "-shm"));
    try {
        // Opened for writing where it may be, though nothing is written: the
        // last connection to close folds the log in and removes it.
        auto database = std::make_unique<Database>(path, SQLITE_OPEN_READWRITE);
        if (!logs_there && sqlite3_db_readonly(database->handle(), "main") == 1) {
            database->tidy_after_ = path;
        }
        database->integer("PRAGMA schema_version");  // reads the header and the log
        return database;
    } catch (const StoreError& failure) {
        std::error_code error;
        const auto log_size = std::filesystem::file_size(with_suffix(path, "-wal"), error);
        if (!logs_there) {
            remove_unused_logs(path);  // those the failed connection made
        }
        if (failure.cause() != StoreError::Cause::cannot_write || (!error && log_size != 0) ||
            !std::filesystem::is_regular_file(path)) {
            throw;
        }
    }
    // Nothing but the file holds the tasks: read it as it is, without the
    // locks and logs that would need writing.
    auto database = std::unique_ptr<Database>(
        new Database("file:" + uri_path(path) + "?immutable=1", path.filename().string()));
    database->integer("PRAGMA schema_version");
    return database;
}

Database::Database(const std::filesystem::path& path, int flags) : name_(path.filename().string()) {
    leave_memory_uncounted();
    const int code = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        const std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        sqlite3_close(db_);
        throw StoreError(name_ + ": " + reason, cause_of(code));
    }
    sqlite3_extended_result_codes(db_, 1);
    // The program's own statements over a task file call these.
    add_task_file_functions(db_);
}

Database::Database(const std::string& uri, const std::string& name) : name_(name) {
    leave_memory_uncounted();
    const int code = sqlite3_open_v2(
        uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        const std::string reason = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        sqlite3_close(db_);
        throw StoreError(name_ + ": " + reason, cause_of(code));
    }
    sqlite3_extended_result_codes(db_, 1);
    // The program's own statements over a task file call these.
    add_task_file_functions(db_);
}

Database::~Database() {
    sqlite3_close(db_);
    if (!tidy_after_.empty()) {
        remove_unused_logs(tidy_after_);
    }
}

void Database::execute(const char* sql) {
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) {
        fail(code);
    }
}

std::int64_t Database::integer(const char* sql) {
    Statement statement(*this, sql);
    return statement.step() ? statement.integer(0) : 0;
}

std::int64_t Database::last_insert_id() const {
    return sqlite3_last_insert_rowid(db_);
}

int Database::changes() const {
    return sqlite3_changes(db_);
}

bool Database::keeps_sort_keys() {
    if (!keeps_sort_keys_) {
        keeps_sort_keys_ =
            integer("SELECT count(*) FROM pragma_table_info('tasks') WHERE name = 'text_up'") != 0;
    }
    return keeps_sort_keys_;
}

void Database::fail(int code) const {
    switch (code & 0xFF) {
        case SQLITE_NOTADB:
            throw StoreError(name_ + " is not a task file", cause_of(code));
        case SQLITE_CORRUPT:
            throw StoreError(name_ + " is damaged (taskwright --check " + name_ + ")",
                             cause_of(code));
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw StoreError(name_ + " is busy in another program; try again");
        default:
            // The code's own words: the connection's last message may belong
            // to another call (a backup reports through its target).
            throw StoreError(name_ + ": " +
                                 ((sqlite3_extended_errcode(db_) & 0xFF) == (code & 0xFF)
                                      ? sqlite3_errmsg(db_)
                                      : sqlite3_errstr(code)),
                             cause_of(code));
    }
}

Statement::Statement(Database& database, std::string_view sql) : database_(database) {
    const int code = sqlite3_prepare_v2(database.handle(), sql.data(), static_cast<int>(sql.size()),
                                        &statement_, nullptr);
    if (code != SQLITE_OK) {
        database.fail(code);
    }
}

Statement::~Statement() {
    sqlite3_finalize(statement_);
}

Statement& Statement::bind(int index, std::int64_t value) {
    const int code = sqlite3_bind_int64(statement_, index, value);
    if (code != SQLITE_OK) {
        database_.fail(code);
    }
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    const int code = sqlite3_bind_text64(statement_, index, text.data(), text.size(),
                                         SQLITE_TRANSIENT, SQLITE_UTF8);
    if (code != SQLITE_OK) {
        database_.fail(code);
    }
    return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& text) {
    return text ? bind(index, std::string_view(*text)) : bind_null(index);
}

Statement& Statement::bind_column(int index, const Statement& row, int column) {
    const int code =
        sqlite3_bind_value(statement_, index, sqlite3_column_value(row.statement_, column));
    if (code != SQLITE_OK) {
        database_.fail(code);
    }
    return *this;
}

Statement& Statement::bind_null(int index) {
    const int code = sqlite3_bind_null(statement_, index);
    if (code != SQLITE_OK) {
        database_.fail(code);
    }
    return *this;
}

bool Statement::step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) {
        return true;
    }
    // Reset at once, so that a finished read holds no snapshot of the file.
    sqlite3_reset(statement_);
    if (code != SQLITE_DONE) {
        database_.fail(code);
    }
    return false;
}

void Statement::run() {
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

void Statement::rewind() {
    sqlite3_reset(statement_);
}

bool Statement::is_null(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

std::string Statement::text(int column) const {
    return std::string(text_view(column));
}

std::string_view Statement::text_view(int column) const {
    const auto* bytes = sqlite3_column_text(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return bytes ? std::string_view(reinterpret_cast<const char*>(bytes),
                                    static_cast<std::size_t>(size))
                 : std::string_view();
}

Transaction::Transaction(Database& database) : database_(database) {
    database_.execute("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (open_) {
        sqlite3_exec(database_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit() {
    if (database_.keeps_sort_keys()) {
        if (const int code = work_out_sort_keys(database_.handle()); code != SQLITE_OK) {
            database_.fail(code);
        }
    }
    database_.execute("COMMIT");
    open_ = false;
}

}  // namespace tracker::sqlite
