#include "console/files/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "console/files/printer_name.h"
#include "console/files/sigpipe_guard.h"

namespace console {

namespace {

// O_NOCTTY: naming a terminal device must not make it the viewer's own.
// O_NONBLOCK: a pipe with no reader fails at once instead of waiting for one.
int open_without_waiting(const std::string& name, int flags) {
    const int fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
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

mode_t new_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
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
    return fd;
}

// Cuts a regular file at the current position, so that nothing of an older,
// longer content follows what was just written.
void cut_at_position(Handle handle) {
    const off_t end = ::lseek(handle, 0, SEEK_CUR);
    if (end >= 0) {
        ::ftruncate(handle, end);
    }
}

}  // namespace

Handle PosixFiles::remember(Handle handle, Target target) {
    open_[handle] = std::move(target);
    return handle;
}

std::optional<Handle> PosixFiles::create_file(const char* name) {
    if (is_printer_name(name)) {
        return start_printing();
    }
    Target target;
    target.target = followed(name);
    if (std::filesystem::path(target.target).filename().empty()) {
        return std::nullopt;  // no file name: nothing to create
    }
    // Opened first without emptying, so that what cannot be written in place
    // is not replaced either.
    const int existing = open_without_waiting(target.target, O_WRONLY);
    if (existing < 0 && errno != ENOENT) {
        return std::nullopt;
    }
    struct stat status {};
    if (existing >= 0 && (::fstat(existing, &status) != 0 || !S_ISREG(status.st_mode))) {
        return remember(existing, std::move(target));
    }
    const mode_t mode = existing >= 0 ? status.st_mode & 07777 : new_file_mode();
    const int fd = make_temporary(target.target, mode, target.temporary);
    if (fd >= 0) {
        if (existing >= 0) {
            // The owner stays too, where that may be set (as root).
            if (::fchown(fd, status.st_uid, status.st_gid) != 0) {
                // Not ours to give away: the new file stays the writer's.
            }
            ::close(existing);
        }
        target.kind = Kind::replacing;
        return remember(fd, std::move(target));
    }
    if (existing >= 0) {
        ::ftruncate(existing, 0);
        return remember(existing, std::move(target));
    }
    const int created = open_without_waiting(target.target, O_WRONLY | O_CREAT | O_TRUNC);
    if (created < 0) {
        return std::nullopt;
    }
    return remember(created, std::move(target));
}

std::optional<Handle> PosixFiles::open_file_rw(const char* name) {
    if (is_printer_name(name)) {
        return start_printing();
    }
    const int fd = open_without_waiting(name, O_RDWR);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || S_ISFIFO(status.st_mode)) {
        // Opened for reading too, a pipe would take the document from itself.
        ::close(fd);
        return std::nullopt;
    }
    Target target;
    target.kind = S_ISREG(status.st_mode) ? Kind::cut_at_end : Kind::direct;
    return remember(fd, std::move(target));
}

std::optional<Handle> PosixFiles::start_printing() {
    const std::optional<PrintJob> job = start_print_job();
    if (!job) {
        return std::nullopt;
    }
    Target target;
    target.kind = Kind::printer;
    target.job = *job;
    return remember(job->input, std::move(target));
}

void PosixFiles::write_bytes(Handle handle, const std::uint8_t* data, std::size_t count) {
    Target& target = open_.at(handle);
    if (target.kind == Kind::printer) {
        target.job_bytes.insert(target.job_bytes.end(), data, data + count);
        return;
    }
    const SigpipeGuard guard;
    while (count > 0 && target.error == 0) {
        const ssize_t written = ::write(handle, data, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            target.error = written < 0 ? errno : EIO;
            break;
        }
        data += written;
        count -= static_cast<std::size_t>(written);
    }
    if (target.kind == Kind::cut_at_end) {
        cut_at_position(handle);
    }
}

WriteFailure PosixFiles::close_file(Handle handle, CancelWatch& watch) {
    const auto found = open_.find(handle);
    Target target = std::move(found->second);
    open_.erase(found);
    if (target.kind == Kind::printer) {
        return finish_print_job(target.job, target.job_bytes, watch);
    }
    int error = target.error;
    if (target.kind == Kind::replacing && error == 0 && ::fsync(handle) != 0) {
        error = errno;
    }
    if (::close(handle) != 0 && error == 0 && errno != EINTR) {
        error = errno;
    }
    if (target.kind == Kind::replacing) {
        if (error == 0 && std::rename(target.temporary.c_str(), target.target.c_str()) != 0) {
            error = errno;
        }
        if (error != 0) {
            ::unlink(target.temporary.c_str());
        }
    }
    if (error != 0) {
        return std::string(std::strerror(error));
    }
    return std::nullopt;
}

}  // namespace console
