#pragma once

#include <string_view>

namespace tracker {

// What `taskwright --version` says.
inline constexpr std::string_view taskwright_version = "2.0.0";

}  // namespace tracker
