#pragma once

#include <sys/types.h>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/files/file_service.h"

namespace console {

// A print job in progress: the spooler reads the job's bytes from `input`.
struct PrintJob {
    int input = -1;
    pid_t spooler = -1;
};

// Starts the system's print spooler, `lp`, or `lpr` where the PATH holds no
// `lp`, for one job to the default destination, with the spooler's own
// options (such as "-o", "cpi=12") after its name. Nothing when neither can
// be started.
std::optional<PrintJob> start_print_job(const std::vector<std::string>& options = {});

// Hands the job's bytes to the spooler and waits until it has taken them and
// ended. A spooler that fails or stops reading is a failure; when `watch`
// gives up, the spooler is stopped and the print cancelled.
WriteFailure finish_print_job(const PrintJob& job, std::span<const std::uint8_t> bytes,
                              CancelWatch& watch);

}  // namespace console
