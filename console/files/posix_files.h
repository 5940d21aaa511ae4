#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "console/files/file_service.h"
#include "console/files/print_spooler.h"

namespace console {

// Files on a POSIX file system, and the printer names, which go to the
// system's print spooler.
//
// A regular file is written to a new file beside it, which replaces it only
// once every byte is written, so that a failed write leaves it as it was; a
// symlink is followed to the file it names. Where the folder takes no new
// file, the file is written in place. Devices and pipes are written directly;
// a pipe without a reader cannot be opened. A printer's job is kept until
// close_file hands it to the spooler.
class PosixFiles : public FileService {
public:
    std::optional<Handle> create_file(const char* name) override;
    std::optional<Handle> open_file_rw(const char* name) override;
    void write_bytes(Handle handle, const std::uint8_t* data, std::size_t count) override;
    WriteFailure close_file(Handle handle, CancelWatch& watch) override;

private:
    enum class Kind {
        direct,      // a device, a pipe, or a file written in place
        cut_at_end,  // a file opened without being emptied: cut after each write
        replacing,   // a new file that is renamed over `target` when complete
        printer,
    };
    struct Target {
        Kind kind = Kind::direct;
        std::string temporary;
        std::string target;
        PrintJob job;
        std::vector<std::uint8_t> job_bytes;
        int error = 0;  // the first write's failure
    };

    std::optional<Handle> start_printing();
    Handle remember(Handle handle, Target target);

    std::map<Handle, Target> open_;
};

}  // namespace console
