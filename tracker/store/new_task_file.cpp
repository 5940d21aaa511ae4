#include "tracker/store/new_task_file.h"

#include <sqlite3.h>

#include "tracker/store/sqlite.h"

namespace tracker {

NewTaskFile::NewTaskFile(const std::filesystem::path& path, bool identities_checked_at_end)
    : path_(path),
      partial_(path),
      store_(TaskStore::open_unlogged(partial_.path(), identities_checked_at_end)) {
    remove_stale_partials(path);  // not this one, which it holds locked
}

bool NewTaskFile::put_in_place() {
    store_.reset();
    {
        // In WAL mode, which the file's header keeps, as every task file.
        sqlite::Database database(partial_.path(), SQLITE_OPEN_READWRITE);
        database.execute("PRAGMA journal_mode = WAL");
    }  // closed: its log is folded into it and gone
    partial_.sync();
    return partial_.link_in_place(path_);
}

}  // namespace tracker
