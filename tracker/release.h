#pragma once

#include <string_view>

namespace tracker {

// The program's own name and release, which its screen, reports and files
// carry; --version adds the package's release after it.
inline constexpr std::string_view release_number = "2.0";
inline constexpr std::string_view release_name = "Taskwright 2.0";

}  // namespace tracker
