#pragma once

#include <string>
#include <string_view>

namespace console {

// The user's own text in a file for another program to work on: made with
// mkstemp in $TMPDIR (else /tmp), so that only the user may read or write
// it, and removed when this goes, whatever became of it meanwhile.
class PrivateTemporaryFile {
public:
    // A file named `prefix`XXXXXX`suffix` holding `bytes`; see failure().
    PrivateTemporaryFile(std::string_view prefix, std::string_view suffix, std::string_view bytes);
    ~PrivateTemporaryFile();
    PrivateTemporaryFile(const PrivateTemporaryFile&) = delete;
    PrivateTemporaryFile& operator=(const PrivateTemporaryFile&) = delete;

    // Empty when the file was made and written, else why not (and there is
    // no file).
    const std::string& failure() const { return failure_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string failure_;
};

}  // namespace console
