#pragma once

#include <string>
#include <string_view>

namespace tracker {

// A category as the task file keeps it and the screen shows it: in capitals,
// so that categories typed in any case are one. Code page 437 letters that
// have a capital there (é, ü, ñ ...) become it; the others stay.
std::string category_in_capitals(std::string_view category);

// True when the category keeps the rules: up to ten letters.
bool is_valid_category(std::string_view category);
// A category from elsewhere made to keep them, in capitals: the letters up
// to the first sign ("Home.Kitchen" is HOME), else all its letters, at most
// ten of them.
std::string category_made_valid(std::string_view category);

}  // namespace tracker
