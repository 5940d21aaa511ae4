#pragma once

#include <filesystem>
#include <memory>

#include "tracker/store/backups.h"
#include "tracker/store/task_store.h"

namespace tracker {

// A task file that is not there yet, filled (by an import) under a partial
// name beside its own, which no other program opens, and put in place whole
// once filled: a failure or a crash before leaves no file at the name.
class NewTaskFile {
public:
    // `identities_checked_at_end`: as TaskStore::open_unlogged() takes it.
    NewTaskFile(const std::filesystem::path& path, bool identities_checked_at_end);

    TaskStore& store() { return *store_; }

    // Closes the store, writes the file through to the disk and links it to
    // its name. False, with nothing stored, when a file appeared at the name
    // meanwhile.
    bool put_in_place();

private:
    std::filesystem::path path_;
    PartialFile partial_;
    std::unique_ptr<TaskStore> store_;
};

}  // namespace tracker
