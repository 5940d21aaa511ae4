#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace console {

using Handle = int;

// The files and devices that the write command names.
class FileService {
public:
    virtual ~FileService() = default;

    // Creates the file, or empties an existing one. `name` ends at its zero byte.
    virtual std::optional<Handle> create_file(const char* name) = 0;
    // Opens an existing file or device for reading and writing without emptying it.
    virtual std::optional<Handle> open_file_rw(const char* name) = 0;
    virtual void write_bytes(Handle handle, const std::uint8_t* data, std::size_t count) = 0;
    virtual void close_file(Handle handle) = 0;
};

}  // namespace console
