#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "console/files/cancel_watch.h"

namespace console {

using Handle = int;

// Why a document did not reach its target whole ("No space left on device",
// "print cancelled"); nothing when it did.
using WriteFailure = std::optional<std::string>;

// The files and devices that the write command names.
class FileService {
public:
    virtual ~FileService() = default;

    // Creates the file, or replaces an existing one. `name` ends at its zero byte.
    virtual std::optional<Handle> create_file(const char* name) = 0;
    // Opens an existing file or device for reading and writing without emptying it.
    virtual std::optional<Handle> open_file_rw(const char* name) = 0;
    // A failure is kept for close_file to report.
    virtual void write_bytes(Handle handle, const std::uint8_t* data, std::size_t count) = 0;
    // Completes and closes: for a printer, waits until the spooler has taken
    // the job, giving it up when `watch` says so.
    virtual WriteFailure close_file(Handle handle, CancelWatch& watch) = 0;
};

}  // namespace console
