#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// The words of a command line as a POSIX shell splits them, without running
// one: blanks part words; single quotes keep everything up to the next
// single quote; double quotes keep everything but a backslash before $, `,
// " or \ (and a backslash-newline, which goes); outside quotes a backslash
// keeps the next character (a backslash-newline goes). Nothing is expanded:
// $, ` and * stay as they are. Nothing when a quote is left open or the line
// ends in a lone backslash.
std::optional<std::vector<std::string>> shell_words(std::string_view line);

}  // namespace console
