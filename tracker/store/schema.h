#pragma once

#include <cstdint>

#include "tracker/store/sqlite.h"
#include "tracker/store/task_store.h"

namespace tracker {

// Marks an SQLite file as a task file (PRAGMA application_id): "TWK2".
inline constexpr std::int64_t task_file_application_id = 0x54574B32;

// The schema's version as this program writes it (PRAGMA user_version).
int current_schema_version();

// Refuses (StoreError) a file that is not a task file or is of a version
// newer than this program reads, without writing to it.
void check_kind_and_version(sqlite::Database& database);

// Brings a task file to the current schema: the patches after the file's
// version, applied in order inside one transaction, so a file is either
// wholly converted or left as it was. A new file (version 0) is marked as a
// task file first. Throws StoreError for a file newer than this program.
void bring_schema_up_to_date(sqlite::Database& database);

// "NAME was written by a newer Taskwright (file version 7, this one reads up to 5)".
StoreError newer_version(const sqlite::Database& database, std::int64_t version);

}  // namespace tracker
