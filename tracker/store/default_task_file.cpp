#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "tracker/store/task_store.h"

namespace tracker {

namespace {

// Creates each missing folder of `folder` with mode 0700, as the XDG base
// directory rules ask.
void make_private_folders(const std::filesystem::path& folder) {
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            throw StoreError(partial.string() + ": " + std::strerror(errno));
        }
    }
}

}  // namespace

std::filesystem::path default_task_file() {
    std::filesystem::path data_home;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && std::filesystem::path(xdg).is_absolute()) {
        data_home = xdg;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        data_home = std::filesystem::path(home) / ".local" / "share";
    } else {
        throw StoreError("HOME is not set; name a task file: taskwright FILE");
    }
    const auto folder = data_home / "taskwright";
    make_private_folders(folder);
    return folder / "HOME.TSK";
}

}  // namespace tracker
