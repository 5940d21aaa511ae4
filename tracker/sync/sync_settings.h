#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tracker {

// The server a task file syncs with, kept in the file's own settings. The
// password itself is never kept: only where it comes from.
struct SyncSettings {
    std::string url;         // as the user gave it: a collection or a server
    std::string collection;  // the collection found from it
    std::string user;
    std::string password_command;  // its first line of output is the password
    bool netrc = false;            // else the password is in ~/.netrc
    std::string ca_file;
    int timeout_seconds = 60;  // a large collection's first list can take a while
    bool on_open = false;
    bool on_close = false;
    int every_minutes = 0;  // 0: no timed sync
};

// The settings' names in the task file.
namespace sync_setting {
inline constexpr const char* url = "sync.url";
inline constexpr const char* collection = "sync.collection";
inline constexpr const char* user = "sync.user";
inline constexpr const char* password_command = "sync.password-command";
inline constexpr const char* netrc = "sync.netrc";
inline constexpr const char* ca_file = "sync.ca-file";
inline constexpr const char* timeout = "sync.timeout";
inline constexpr const char* on_open = "sync.on-open";
inline constexpr const char* on_close = "sync.on-close";
inline constexpr const char* every = "sync.every";
inline constexpr const char* token = "sync.token";
inline constexpr const char* last = "sync.last";  // the last sync's time and result
}  // namespace sync_setting

using SettingReader = std::function<std::optional<std::string>(const std::string&)>;

SyncSettings read_sync_settings(const SettingReader& setting);

// Settings as the command line names them ("url", "netrc", "every" ...) with
// their values ("" for netrc).
using SyncSettingChanges = std::vector<std::pair<std::string, std::string>>;

// Checks the values and keeps them in the task file: the reason for the
// first one refused (then nothing is kept). An address given starts the
// sync over, the same one too: every task is sent to the collection anew,
// and what is there already is merged with rather than doubled.
std::optional<std::string> change_sync_settings(const std::filesystem::path& task_file,
                                                const SyncSettingChanges& changes);

}  // namespace tracker
