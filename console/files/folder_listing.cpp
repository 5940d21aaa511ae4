#include "console/files/folder_listing.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace console {

namespace {

bool ends_with_ignoring_case(std::string_view name, std::string_view ending) {
    if (name.size() <= ending.size()) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - ending.size());
    return std::equal(tail.begin(), tail.end(), ending.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    });
}

}  // namespace

std::vector<std::string> files_with_extension(const std::filesystem::path& folder,
                                              std::string_view extension) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        return names;
    }
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(error) && ends_with_ignoring_case(name, extension)) {
            names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace console
