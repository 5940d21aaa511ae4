#pragma once

namespace console {

// What may cut a long wait short (a print job the spooler is slow to take):
// the user's Escape, or a signal that ends the program.
class CancelWatch {
public:
    virtual ~CancelWatch() = default;

    // Waits at most `milliseconds` for a reason to give up; true once there
    // is one.
    virtual bool cancelled_within(int milliseconds) = 0;
};

}  // namespace console
