#pragma once

namespace console {

// Ends the process by signal `number` with its default action, as if the
// signal had never been caught: the caller's shell then sees why the program
// ended. For after the terminal was given back.
[[noreturn]] void die_by_signal(int number);

}  // namespace console
