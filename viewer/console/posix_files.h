#pragma once

#include "console/file_service.h"

namespace console {

// Files on a POSIX file system.
class PosixFiles : public FileService {
public:
    std::optional<Handle> create_file(const char* name) override;
    std::optional<Handle> open_file_rw(const char* name) override;
    void write_bytes(Handle handle, const std::uint8_t* data, std::size_t count) override;
    void close_file(Handle handle) override;
};

}  // namespace console
