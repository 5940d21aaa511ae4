#pragma once

#include <string>
#include <string_view>

namespace tracker {

// A category as the task file keeps it and the screen shows it: in capitals,
// so that categories typed in any case are one. Code page 437 letters that
// have a capital there (é, ü, ñ ...) become it; the others stay.
std::string category_in_capitals(std::string_view category);

}  // namespace tracker
