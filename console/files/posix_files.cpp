#include "console/files/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <utility>

#include "console/files/printer_name.h"
#include "console/files/sigpipe_guard.h"

namespace console {

namespace {

// O_NOCTTY: naming a terminal device must not make it the program's own.
// O_NONBLOCK: a pipe with no reader fails at once instead of waiting for one.
int open_without_waiting(const std::string& name, int flags) {
    const int fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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
    target.kind = Kind::output;
    target.output = std::make_unique<OutputFile>(name, 0666);
    const int fd = target.output->descriptor();
    if (fd < 0) {
        return std::nullopt;
    }
    return remember(fd, std::move(target));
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
    if (target.kind == Kind::output) {
        target.output->write(std::string_view(reinterpret_cast<const char*>(data), count));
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
    if (target.kind == Kind::output) {
        error = target.output->finish();
    } else if (::close(handle) != 0 && error == 0 && errno != EINTR) {
        error = errno;
    }
    if (error != 0) {
        return std::string(std::strerror(error));
    }
    return std::nullopt;
}

}  // namespace console
