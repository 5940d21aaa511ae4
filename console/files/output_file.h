#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace console {

// Output written to a name the user gave, leaving whatever is there sound:
// a regular file is written to a new file beside it, which takes its place
// (with its permission bits, and its owner where that may be set) only once
// every byte is written, so that a failed write leaves it as it was; a
// symlink is followed to the file it names and stays a symlink; a file with
// other names (hard links) is written in place, so that they all still name
// it; so is a file whose folder takes no new file. Devices and pipes are
// written directly; a pipe without a reader cannot be opened.
class OutputFile {
public:
    // Opens `path`; a new file gets `new_file_mode` less the umask. See
    // error().
    OutputFile(const std::string& path, unsigned new_file_mode);
    // Unfinished, the new file goes and the target stays as it was.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // A failure is kept for finish() to report; later writes do nothing.
    void write(std::string_view bytes);
    // Completes the file: flushed to the disk, and in its place. The errno
    // of the first failure since opening, else 0.
    int finish();
    // Why opening or a write failed so far (an errno), else 0.
    int error() const { return error_; }
    // The descriptor written to, -1 when not open.
    int descriptor() const { return fd_; }

private:
    void open_target(unsigned new_file_mode);

    std::string target_;     // the name at the end of any symlinks
    std::string temporary_;  // the new file beside it, when replacing
    bool cut_at_end_ = false;
    int fd_ = -1;
    int error_ = 0;
};

// Writes `bytes` as the output at `path` by OutputFile's rules. Nothing on
// success, else why not, naming the path.
std::optional<std::string> write_output(const std::string& path, std::string_view bytes,
                                        unsigned new_file_mode);

// "PATH: reason" for a failure with the errno `error` at `path`.
std::string failure_at(const std::string& path, int error);

}  // namespace console
