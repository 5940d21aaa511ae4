#pragma once

#include <filesystem>
#include <string>

namespace bench {

// Taskwright's bytes and time per key in a pseudo-terminal read by libvterm,
// at 80x25 and 200x60, on a generated file of 2,000 tasks made in `folder`
// through its own import: the first screen, Down, PgDn, End, a filter change
// (a word) and opening the task form. Prints figures; false when Taskwright
// did not answer.
bool print_taskwright_keys(const std::string& taskwright, const std::filesystem::path& folder);

}  // namespace bench
