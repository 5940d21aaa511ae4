#include "console/process/die_by_signal.h"

#include <unistd.h>
#include <csignal>

namespace console {

void die_by_signal(int number) {
    std::signal(number, SIG_DFL);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, number);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(number);
    _exit(128 + number);  // should the default action not end the process
}

}  // namespace console
