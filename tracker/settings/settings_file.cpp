#include "tracker/settings/settings_file.h"

#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "console/files/whole_file.h"

namespace tracker {

namespace {

// Far more than every key with long commands takes; a bigger file is not ours.
constexpr std::size_t max_settings_bytes = 64 * 1024;

bool is_absolute(const char* path) {
    return path != nullptr && path[0] == '/';
}

// The old file, which could not be read whole, kept beside the new one as
// NAME.kept-YYYYMMDD-HHMMSS: a link where it may be (no reading needed),
// else a copy. Its name, or nothing when it cannot be kept.
std::optional<std::string> keep_aside(const std::string& path, const console::FileContents& old) {
    const std::time_t clock = std::time(nullptr);
    std::tm local{};
    localtime_r(&clock, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, ".kept-%Y%m%d-%H%M%S", &local);
    const std::string kept = path + stamp;
    if (::link(path.c_str(), kept.c_str()) == 0) {
        return kept;
    }
    if (old.status == console::FileContents::Status::read &&
        !console::write_whole_file(kept, old.bytes, 0600)) {
        return kept;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> settings_path(const char* config_home, const char* home) {
    if (is_absolute(config_home)) {
        return std::string(config_home) + "/taskwright/settings";
    }
    if (is_absolute(home)) {
        return std::string(home) + "/.config/taskwright/settings";
    }
    return std::nullopt;
}

std::optional<std::string> settings_path() {
    return settings_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

ReadSettings load_settings(const std::string& path) {
    const console::FileContents file = console::read_whole_file(path, max_settings_bytes);
    switch (file.status) {
        case console::FileContents::Status::read:
            return parse_settings(file.bytes);
        case console::FileContents::Status::missing:
            return {};
        case console::FileContents::Status::failed:
            break;
    }
    ReadSettings defaults;
    defaults.problems.push_back({0, "cannot read " + path + ": " + file.reason});
    return defaults;
}

std::optional<std::string> save_settings(const Settings& settings, const std::string& path,
                                         std::string* kept_as) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        if (auto failure = console::make_folders(path.substr(0, slash), 0700)) {
            return failure;
        }
    }
    // What this program could not read whole (a damaged line, a key it does
    // not know, a file too large or unreadable) may be what the user needs:
    // it is never written over without a copy.
    const console::FileContents old = console::read_whole_file(path, max_settings_bytes);
    if (old.status == console::FileContents::Status::failed ||
        (old.status == console::FileContents::Status::read &&
         !parse_settings(old.bytes).problems.empty())) {
        const auto kept = keep_aside(path, old);
        if (!kept) {
            return "the old file could not be read whole, nor kept aside";
        }
        if (kept_as != nullptr) {
            *kept_as = *kept;
        }
    }
    return console::write_whole_file(path, settings_text(settings), 0600);
}

}  // namespace tracker
