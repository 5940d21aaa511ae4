#include "settings/settings_file.h"

#include <cstdlib>

#include "console/files/whole_file.h"

namespace tracker {

namespace {

// Far more than every key with long commands takes; a bigger file is not ours.
constexpr std::size_t max_settings_bytes = 64 * 1024;

bool is_absolute(const char* path) {
    return path != nullptr && path[0] == '/';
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

std::optional<std::string> save_settings(const Settings& settings, const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        if (auto failure = console::make_folders(path.substr(0, slash), 0700)) {
            return failure;
        }
    }
    return console::write_whole_file(path, settings_text(settings), 0600);
}

}  // namespace tracker
