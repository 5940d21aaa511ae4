#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// The names of the regular files in `folder` whose names end in `extension`
// (compared ignoring case), sorted; none when the folder cannot be read.
std::vector<std::string> files_with_extension(const std::filesystem::path& folder,
                                              std::string_view extension);

}  // namespace console
