#pragma once

#include <filesystem>
#include <string>

#include "tracker/dates/date.h"
#include "tracker/sync/sync_report.h"

namespace tracker {

// Syncs the task file with the collection its settings name, both ways,
// and records the result in its settings. Every item synced is committed
// with its new state at once, so a sync cut off resumes where it stopped.
// Throws SyncError when the server or the settings stop it (nothing of the
// item at hand is changed here), StoreError when the task file does.
SyncReport synchronize(const std::filesystem::path& task_file, Date today);

// The last sync's time and result as kept in the task file ("" when none):
// "2026-12-17 22:30 Sent 1, ..." or "2026-12-17 22:30 failed: ...".
std::string last_sync_result(const std::filesystem::path& task_file);

}  // namespace tracker
