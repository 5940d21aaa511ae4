#pragma once

#include <string>
#include <string_view>

namespace console {

// A typed file name with a leading "~", "$HOME" or "${HOME}" standing for
// the home folder (from $HOME); any other name is left as it is.
std::string expanded_file_name(std::string_view typed);

// The typed name taken as far as the files in its folder agree: one match
// whole ("/" after a folder), several to their longest common beginning.
// The name as typed when nothing matches. A leading "~" or "$HOME" is kept
// as typed. A relative name is looked for from `base` (the working folder
// when empty).
std::string completed_file_name(std::string_view typed, std::string_view base = {});

// Whether anything is at `name` (after expansion).
bool file_exists(std::string_view name);

}  // namespace console
