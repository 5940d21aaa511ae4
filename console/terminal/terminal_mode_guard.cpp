/*
 * The constructor reads the terminal's mode once, and both later changes start from that copy, so
 * repeated calls do not build on each other.
 */
#include "console/terminal/terminal_mode_guard.h"

#include <cerrno>

namespace console {

TerminalModeGuard::TerminalModeGuard(int terminal) : terminal_(terminal) {
    ok_ = ::tcgetattr(terminal_, &saved_) == 0;
}

TerminalModeGuard::~TerminalModeGuard() {
    if (changed_) {
        restore();
    }
}

bool TerminalModeGuard::enter_raw() {
    termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXANY);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // Set before the attempt, so that the destructor puts the saved mode back even when this call
    // reports failure.
    changed_ = true;
    return set(raw);
}

bool TerminalModeGuard::restore() {
    changed_ = false;
    return set(saved_);
}

bool TerminalModeGuard::set(const termios& mode) {
    int result = 0;
    // A signal can interrupt the call; any error other than EINTR ends the loop and returns false.
    do {
        result = ::tcsetattr(terminal_, TCSANOW, &mode);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace console
