#include "console/files/private_temporary_file.h"

#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "console/files/whole_file.h"

namespace console {

namespace {

std::string temporary_folder() {
    const char* folder = std::getenv("TMPDIR");
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

}  // namespace

PrivateTemporaryFile::PrivateTemporaryFile(std::string_view prefix, std::string_view suffix,
                                           std::string_view bytes) {
    std::string pattern = temporary_folder();
    if (!pattern.ends_with('/')) {
        pattern += '/';
    }
    pattern.append(prefix).append("XXXXXX").append(suffix);
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemps makes the file for its owner alone (0600), whatever the umask.
    const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));
    if (fd < 0) {
        failure_ = std::strerror(errno);
        return;
    }
    path_ = name.data();
    const bool written = write_all(fd, bytes);
    const int write_error = errno;
    if (::close(fd) != 0 || !written) {
        failure_ = std::strerror(written ? errno : write_error);
        ::unlink(path_.c_str());
        path_.clear();
    }
}

PrivateTemporaryFile::~PrivateTemporaryFile() {
    if (!path_.empty()) {
        ::unlink(path_.c_str());
    }
}

}  // namespace console
