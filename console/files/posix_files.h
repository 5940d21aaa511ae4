#pragma once

#include <map>
#include <set>

#include "console/files/file_service.h"
#include "console/files/print_spooler.h"

namespace console {

// Files on a POSIX file system, and the printer names, which go to the
// system's print spooler.
class PosixFiles : public FileService {
public:
    std::optional<Handle> create_file(const char* name) override;
    std::optional<Handle> open_file_rw(const char* name) override;
    void write_bytes(Handle handle, const std::uint8_t* data, std::size_t count) override;
    void close_file(Handle handle) override;

private:
    std::optional<Handle> start_printing();

    // Files opened without being emptied: each write cuts them to its end.
    std::set<Handle> opened_without_emptying_;
    std::map<Handle, PrintJob> print_jobs_;
};

}  // namespace console
