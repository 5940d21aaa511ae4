#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "console/files/file_service.h"
#include "console/files/output_file.h"
#include "console/files/print_spooler.h"

namespace console {

// Files on a POSIX file system, and the printer names, which go to the
// system's print spooler.
//
// A file created is written by OutputFile's rules (a regular file replaced
// only once every byte is written, a symlink followed, devices and pipes
// written directly). A printer's job is kept until close_file hands it to
// the spooler.
class PosixFiles : public FileService {
public:
    std::optional<Handle> create_file(const char* name) override;
    std::optional<Handle> open_file_rw(const char* name) override;
    void write_bytes(Handle handle, const std::uint8_t* data, std::size_t count) override;
    WriteFailure close_file(Handle handle, CancelWatch& watch) override;

private:
    enum class Kind {
        direct,      // a device opened as it is
        cut_at_end,  // a file opened without being emptied: cut after each write
        output,      // created: `output` writes it
        printer,
    };
    struct Target {
        Kind kind = Kind::direct;
        std::unique_ptr<OutputFile> output;
        PrintJob job;
        std::vector<std::uint8_t> job_bytes;
        int error = 0;  // the first write's failure
    };

    std::optional<Handle> start_printing();
    Handle remember(Handle handle, Target target);

    std::map<Handle, Target> open_;
};

}  // namespace console
