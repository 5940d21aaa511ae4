/*
 * Carries out file calls with POSIX descriptors, which serve directly as the handles.
 */
#include "console/posix_files.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace console {

std::optional<Handle> PosixFiles::create_file(const char* name) {
    // An existing file is emptied; a new one gets 0666 less the umask.
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return std::nullopt;
    }
    return fd;
}

std::optional<Handle> PosixFiles::open_file_rw(const char* name) {
    const int fd = ::open(name, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    return fd;
}

void PosixFiles::write_bytes(Handle handle, const std::uint8_t* data, std::size_t count) {
    while (count > 0) {
        const ssize_t written = ::write(handle, data, count);
        if (written < 0) {
            // A signal came before any byte was written, so the same bytes are tried again.
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // After a short write the rest is sent: 60 of 100 leaves 40.
        data += written;
        count -= static_cast<std::size_t>(written);
    }
}

void PosixFiles::close_file(Handle handle) { ::close(handle); }

}  // namespace console
