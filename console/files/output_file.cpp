#include "console/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "console/files/sigpipe_guard.h"

namespace console {

namespace {

// O_NOCTTY: naming a terminal device must not make it the program's own.
// O_NONBLOCK: a pipe with no reader fails at once instead of waiting for one.
int open_without_waiting(const std::string& name, int flags, mode_t mode) {
    const int fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    }
    return fd;
}

// The name at the end of a chain of symlinks: the file that writing through
// the name would reach. A name that leads nowhere yet is where it would be made.
std::string followed(const std::string& name) {
    std::filesystem::path path(name);
    for (int links = 0; links < 40; ++links) {
        std::error_code error;
        if (!std::filesystem::is_symlink(path, error)) {
            break;
        }
        const std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error) {
            break;
        }
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return path.string();
}

mode_t less_umask(unsigned mode) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(mode) & ~mask;
}

// A new file of a name of its own beside `target`, never through a name that
// exists already; -1 where the folder takes none.
int make_temporary(const std::string& target, mode_t mode, std::string& temporary) {
    const std::filesystem::path path(target);
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd >= 0 && ::fchmod(fd, mode) != 0) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return -1;
    }
    if (fd < 0) {
        temporary.clear();
    }
    return fd;
}

// A rename is lasting only once the folder that holds it is on the disk.
void sync_folder_of(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

OutputFile::OutputFile(const std::string& path, unsigned new_file_mode) : target_(followed(path)) {
    open_target(new_file_mode);
}

void OutputFile::open_target(unsigned new_file_mode) {
    if (std::filesystem::path(target_).filename().empty()) {
        error_ = EISDIR;  // no file name: nothing to create
        return;
    }
    // Opened first without emptying, so that what cannot be written in place
    // is not replaced either.
    const int existing = open_without_waiting(target_, O_WRONLY, 0);
    if (existing < 0 && errno != ENOENT) {
        error_ = errno;
        return;
    }
    struct stat status {};
    if (existing >= 0 && ::fstat(existing, &status) != 0) {
        error_ = errno;
        ::close(existing);
        return;
    }
    if (existing >= 0 && !S_ISREG(status.st_mode)) {
        fd_ = existing;  // a device or a pipe
        return;
    }
    if (existing >= 0 && status.st_nlink > 1) {
        fd_ = existing;
        cut_at_end_ = true;
        return;
    }
    const mode_t mode = existing >= 0 ? status.st_mode & 07777 : less_umask(new_file_mode);
    const int fd = make_temporary(target_, mode, temporary_);
    if (fd >= 0) {
        if (existing >= 0) {
            // The owner stays too, where that may be set (as root).
            if (::fchown(fd, status.st_uid, status.st_gid) != 0) {
                // Not ours to give away: the new file stays the writer's.
            }
            ::close(existing);
        }
        fd_ = fd;
        return;
    }
    if (existing >= 0) {
        fd_ = existing;
        cut_at_end_ = true;
        return;
    }
    fd_ = open_without_waiting(target_, O_WRONLY | O_CREAT | O_EXCL, mode);
    if (fd_ < 0) {
        error_ = errno;
    }
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!temporary_.empty()) {
        ::unlink(temporary_.c_str());
    }
}

void OutputFile::write(std::string_view bytes) {
    const SigpipeGuard guard;
    while (!bytes.empty() && error_ == 0 && fd_ >= 0) {
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            error_ = written < 0 ? errno : EIO;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

int OutputFile::finish() {
    if (fd_ < 0) {
        return error_ != 0 ? error_ : EBADF;
    }
    struct stat status {};
    const bool regular = ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode);
    if (cut_at_end_ && error_ == 0) {
        // Nothing of an older, longer content follows what was written.
        const off_t end = ::lseek(fd_, 0, SEEK_CUR);
        if (end < 0 || ::ftruncate(fd_, end) != 0) {
            error_ = errno;
        }
    }
    if (regular && error_ == 0 && ::fsync(fd_) != 0) {
        error_ = errno;
    }
    if (::close(fd_) != 0 && error_ == 0 && errno != EINTR) {
        error_ = errno;
    }
    fd_ = -1;
    if (!temporary_.empty()) {
        if (error_ == 0 && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
            error_ = errno;
        }
        if (error_ != 0) {
            ::unlink(temporary_.c_str());
        } else {
            sync_folder_of(target_);
        }
        temporary_.clear();
    }
    return error_;
}

std::string failure_at(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

std::optional<std::string> write_output(const std::string& path, std::string_view bytes,
                                        unsigned new_file_mode) {
    OutputFile output(path, new_file_mode);
    output.write(bytes);
    if (const int error = output.finish()) {
        return failure_at(path, error);
    }
    return std::nullopt;
}

}  // namespace console
