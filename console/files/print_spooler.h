#pragma once

#include <sys/types.h>
#include <optional>

namespace console {

// A print job in progress: the spooler reads the job's bytes from `input`.
struct PrintJob {
    int input = -1;
    pid_t spooler = -1;
};

// Starts the system's print spooler, `lp`, or `lpr` where the PATH holds no
// `lp`, for one job to the default destination. Nothing when neither can be
// started.
std::optional<PrintJob> start_print_job();

// Ends the job's input and waits until the spooler has taken it.
void finish_print_job(const PrintJob& job);

}  // namespace console
