#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace console {

// A small file read at once: its bytes, or that it is not there, or why it
// could not be read.
struct FileContents {
    enum class Status { read, missing, failed };
    Status status = Status::missing;
    std::string bytes;
    std::string reason;  // when failed
};

FileContents read_whole_file(const std::string& path, std::size_t max_bytes);

// Writes `bytes` as the file at `path` whole or not at all: a private
// temporary file in the same folder, flushed to the disk, then renamed over
// the old one. The file gets `mode`. Nothing on success, else why it failed;
// the old file is then untouched.
std::optional<std::string> write_whole_file(const std::string& path, std::string_view bytes,
                                            unsigned mode);

// Writes every byte to the open descriptor, retrying short writes; false
// (errno set) when the descriptor takes no more.
bool write_all(int fd, std::string_view bytes);

// Makes the folder and any missing parents with `mode`; nothing on success,
// else why it failed.
std::optional<std::string> make_folders(const std::string& path, unsigned mode);

}  // namespace console
