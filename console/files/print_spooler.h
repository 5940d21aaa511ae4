#pragma once

#include <sys/types.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Ends the job's input and waits until the spooler has taken it.
void finish_print_job(const PrintJob& job);

// One whole job: starts the spooler with `options`, hands it `bytes` and
// waits. Nothing when it was taken, else why not.
std::optional<std::string> print_bytes(std::string_view bytes,
                                       const std::vector<std::string>& options);

}  // namespace console
