#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace document {

// Reads a whole file into `contents`, refusing it without reading on once it
// holds more than `max_bytes`. Returns the reason on failure.
std::optional<std::string> read_text_file(const std::string& name, std::size_t max_bytes,
                                          std::string& contents);

// Why `output` may not be written, if it may not: it is one of the `inputs`
// (however named), or it exists and is no regular file.
std::optional<std::string> refuse_output(const std::string& output,
                                         const std::vector<std::string>& inputs);

// Writes `contents` to `name` whole or not at all: into a new file of a name
// of its own in the same folder, renamed over `name` once complete. Returns
// the reason on failure, with nothing left behind.
std::optional<std::string> write_file_whole(const std::string& name, const std::string& contents);

}  // namespace document
