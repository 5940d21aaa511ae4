/*
 * Expands a home prefix in a typed file name and completes the name from the entries of its
 * folder. Completion and the existence test both expand first, so the disk is searched by the real
 * path, while completion appends only the missing letters to the user's own spelling. A folder
 * that can't be opened leaves the name as typed.
 */
#include "console/files/file_names.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace console {

namespace {

// The length of the typed home prefix ("~", "$HOME", "${HOME}"), when the
// name starts with one that ends there or at a "/".
std::optional<std::size_t> home_prefix(std::string_view typed) {
    for (const std::string_view prefix : {"${HOME}", "$HOME", "~"}) {
        // "~/a" has a prefix of length 1; "~bob/a" and "$HOMEWARD" have none, because something
        // other than "/" follows.
        if (typed.starts_with(prefix) &&
            (typed.size() == prefix.size() || typed[prefix.size()] == '/')) {
            return prefix.size();
        }
    }
    return std::nullopt;
}

}  // namespace

std::string expanded_file_name(std::string_view typed) {
    const auto prefix = home_prefix(typed);
    const char* home = std::getenv("HOME");
    if (!prefix || home == nullptr || *home == '\0') {
        return std::string(typed);
    }
    return std::string(home) + std::string(typed.substr(*prefix));
}

std::string completed_file_name(std::string_view typed, std::string_view base) {
    const std::string expanded = expanded_file_name(typed);
    const std::size_t slash = expanded.rfind('/');
    // The slash stays with the folder, so "/et" is looked for in "/" and not in an empty path.
    std::string folder = slash == std::string::npos ? "." : expanded.substr(0, slash + 1);
    if (!base.empty() && !expanded.starts_with('/')) {
        folder = std::string(base) + "/" + folder;
    }
    const std::string start = slash == std::string::npos ? expanded : expanded.substr(slash + 1);
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        return std::string(typed);
    }
    std::vector<std::string> matches;
    bool folder_match = false;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        // Hidden names are offered only once something of the name has been typed.
        if (name.starts_with(start) && (!start.empty() || !name.starts_with("."))) {
            matches.push_back(name);
            // Overwritten by each match, so it is meaningful only when there is exactly one.
            folder_match = entry.is_directory(error);
        }
    }
    if (matches.empty()) {
        return std::string(typed);
    }
    std::string common = matches.front();
    for (const std::string& name : matches) {
        std::size_t same = 0;
        while (same < common.size() && same < name.size() && common[same] == name[same]) {
            ++same;
        }
        common.resize(same);
    }
    if (matches.size() == 1 && folder_match) {
        common += '/';
    }
    // Every match begins with `start`, so `common` is never shorter. With notes.txt and notes.old,
    // "~/no" becomes "~/notes.".
    return std::string(typed) + common.substr(start.size());
}

bool file_exists(std::string_view name) {
    std::error_code error;
    return std::filesystem::exists(expanded_file_name(name), error);
}

}  // namespace console
