// Synchronize on the File menu, and the syncs the task file's settings ask
// for: when it is opened, when it is closed, every N minutes. A failure is
// told on the message row and kept for the next sync's report; it never
// stops the user.

#include <chrono>

#include "tracker/screens/list_commands.h"
#include "tracker/screens/list_screen.h"
#include "tracker/sync/http_client.h"
#include "tracker/sync/sync_report.h"
#include "tracker/sync/sync_run.h"
#include "tracker/sync/sync_settings.h"

namespace tracker {

SyncSettings ListScreen::sync_settings() {
    return read_sync_settings([this](const std::string& name) { return store_->setting(name); });
}

std::optional<std::chrono::milliseconds> ListScreen::until_timed_sync() {
    const SyncSettings settings = sync_settings();
    const int minutes = settings.every_minutes;
    if (minutes <= 0 || settings.url.empty()) {
        return std::nullopt;
    }
    const auto due = last_sync_ + std::chrono::minutes(minutes);
    const auto now = std::chrono::steady_clock::now();
    return due <= now ? std::chrono::milliseconds(0)
                      : std::chrono::duration_cast<std::chrono::milliseconds>(due - now);
}

void list_command::synchronize_now(ListScreen& screen) {
    if (screen.sync_settings().url.empty()) {
        screen.tell("No server to sync with: taskwright --file FILE sync --url ADDRESS sets one");
        return;
    }
    try {
        screen.tell("Synchronized: " +
                    describe(tracker::synchronize(screen.store().path(), screen.today())));
    } catch (const SyncError& error) {
        screen.tell(std::string("Sync failed: ") + error.what());
    } catch (const StoreError& error) {
        screen.tell(std::string("Sync failed: ") + error.what());
    }
    screen.synced();
    screen.reload(screen.selected_id());
}

}  // namespace tracker
