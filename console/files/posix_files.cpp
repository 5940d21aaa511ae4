#include "console/files/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "console/files/printer_name.h"
#include "console/files/sigpipe_guard.h"

namespace console {

namespace {

std::optional<Handle> open_path(const char* name, int flags) {
    // O_NOCTTY: naming a terminal device must not make it the viewer's own.
    const int fd = ::open(name, flags | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        return std::nullopt;
    }
    return fd;
}

// Cuts a regular file at the current position, so that nothing of an older,
// longer content follows what was just written. Devices are left as they are.
void cut_at_position(Handle handle) {
    struct stat status {};
    if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode)) {
        return;
    }
    const off_t end = ::lseek(handle, 0, SEEK_CUR);
    if (end >= 0) {
        ::ftruncate(handle, end);
    }
}

}  // namespace

std::optional<Handle> PosixFiles::create_file(const char* name) {
    if (is_printer_name(name)) {
        return start_printing();
    }
    return open_path(name, O_WRONLY | O_CREAT | O_TRUNC);
}

std::optional<Handle> PosixFiles::open_file_rw(const char* name) {
    if (is_printer_name(name)) {
        return start_printing();
    }
    const std::optional<Handle> handle = open_path(name, O_RDWR);
    if (handle) {
        opened_without_emptying_.insert(*handle);
    }
    return handle;
}

std::optional<Handle> PosixFiles::start_printing() {
    const std::optional<PrintJob> job = start_print_job();
    if (!job) {
        return std::nullopt;
    }
    print_jobs_.emplace(job->input, *job);
    return job->input;
}

void PosixFiles::write_bytes(Handle handle, const std::uint8_t* data, std::size_t count) {
    const SigpipeGuard guard;
    while (count > 0) {
        const ssize_t written = ::write(handle, data, count);
        if (written <= 0) {
            if (written < 0 && errno == EINTR) {
                continue;
            }
            break;
        }
        data += written;
        count -= static_cast<std::size_t>(written);
    }
    if (opened_without_emptying_.contains(handle)) {
        cut_at_position(handle);
    }
}

void PosixFiles::close_file(Handle handle) {
    opened_without_emptying_.erase(handle);
    const auto job = print_jobs_.find(handle);
    if (job != print_jobs_.end()) {
        finish_print_job(job->second);
        print_jobs_.erase(job);
        return;
    }
    ::close(handle);
}

}  // namespace console
