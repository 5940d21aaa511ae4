#pragma once

#include <cstdint>

#include "store/sqlite.h"

namespace tracker {

// Marks an SQLite file as a task file (PRAGMA application_id): "TWK2".
inline constexpr std::int64_t task_file_application_id = 0x54574B32;

// The schema's version as this program writes it (PRAGMA user_version).
int current_schema_version();

// Brings a task file to the current schema: the patches after the file's
// version, applied in order inside one transaction, so a file is either
// wholly converted or left as it was. A new file (version 0) is marked as a
// task file first. Throws StoreError for a file newer than this program.
void bring_schema_up_to_date(sqlite::Database& database);

}  // namespace tracker
