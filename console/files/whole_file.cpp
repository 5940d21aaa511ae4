#include "console/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <vector>

namespace console {

namespace {

std::string reason_of(int error) {
    return std::strerror(error);
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A rename is lasting only once the folder that holds it is on the disk.
void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

FileContents read_whole_file(const std::string& path, std::size_t max_bytes) {
    FileContents contents;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        contents.status =
            errno == ENOENT ? FileContents::Status::missing : FileContents::Status::failed;
        contents.reason = reason_of(errno);
        return contents;
    }
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            contents.status = FileContents::Status::failed;
            contents.reason = reason_of(errno);
            break;
        }
        if (got == 0) {
            contents.status = FileContents::Status::read;
            break;
        }
        contents.bytes.append(buffer.data(), static_cast<std::size_t>(got));
        if (contents.bytes.size() > max_bytes) {
            contents.status = FileContents::Status::failed;
            contents.reason = "the file is too large";
            break;
        }
    }
    ::close(fd);
    if (contents.status != FileContents::Status::read) {
        contents.bytes.clear();
    }
    return contents;
}

std::optional<std::string> write_whole_file(const std::string& path, std::string_view bytes,
                                            unsigned mode) {
    const std::string folder = folder_of(path);
    std::string temporary = folder + "/.tmp.XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return reason_of(errno);
    }
    const bool written =
        ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && write_all(fd, bytes) && ::fsync(fd) == 0;
    const int write_error = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        const int error = written ? errno : write_error;
        ::unlink(temporary.c_str());
        return reason_of(error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return reason_of(error);
    }
    sync_folder(folder);
    return std::nullopt;
}

std::optional<std::string> make_folders(const std::string& path, unsigned mode) {
    std::size_t end = 0;
    while (end != std::string::npos) {
        end = path.find('/', end + 1);
        const std::string part = path.substr(0, end);
        if (part.empty() || ::mkdir(part.c_str(), static_cast<mode_t>(mode)) == 0 ||
            errno == EEXIST) {
            continue;
        }
        return reason_of(errno);
    }
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return reason_of(errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        return reason_of(ENOTDIR);
    }
    return std::nullopt;
}

}  // namespace console
