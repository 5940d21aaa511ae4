#pragma once

#include <sys/types.h>
#include <array>
#include <cstddef>
#include <string_view>

#include <termios.h>

namespace console {

// Carries the process's signals to the program's loop: the handlers only
// write the signal's number to a self-pipe, which the loop watches and reads.
// The signals after which the program cannot go on instead give the terminal
// back at once, from bytes and a mode prepared beforehand (the rescue), and
// then take their default action.
//
// Signal actions belong to the whole process, so only one relay can exist at a
// time: a second one, while the first lives, takes over nothing and is not ok.
// Each relay puts back the actions it found when it is restored or destroyed.
// A signal the caller ignores (as nohup does with SIGHUP) stays ignored.
class SignalRelay {
public:
    // What the program does about a signal.
    enum class Kind {
        resize,       // the terminal changed size
        stop,         // the user asked the program to stop (SIGTSTP)
        resume,       // the program goes on after a stop
        terminating,  // the default action ends the process: the input ends
        fatal,        // the program cannot go on: rescue, then the default action
    };

    SignalRelay();
    ~SignalRelay();
    SignalRelay(const SignalRelay&) = delete;
    SignalRelay& operator=(const SignalRelay&) = delete;

    // False for a second relay, or when the pipe cannot be made.
    bool ok() const { return ok_; }

    // The end of the pipe that becomes readable when a signal has come.
    int wake_descriptor() const;

    // Hands each relayed signal that came since the last call, oldest first,
    // to `each`.
    template <typename Each>
    void drain(Each&& each) {
        std::array<unsigned char, 64> numbers{};
        ssize_t count = 0;
        while ((count = read_pending(numbers.data(), numbers.size())) > 0) {
            for (ssize_t i = 0; i < count; ++i) {
                each(static_cast<int>(numbers[static_cast<std::size_t>(i)]));
            }
        }
    }

    // The kind of a signal the relay handles (the number of one it does not
    // handle is never relayed).
    static Kind kind_of(int number);

    // True once a terminating signal has come: output that a signal cut short
    // is then not retried into a terminal that may never take it.
    bool ending() const;

    // What a fatal signal writes to `output` and the mode it gives `input`,
    // from now on; until disarmed.
    void arm_rescue(int input, int output, const termios& mode, std::string_view bytes);
    // The terminal is no longer the program's: a fatal signal leaves it alone.
    void disarm_rescue();

    // Puts back the actions the relay found, if it has not done so yet.
    void restore();

private:
    static ssize_t read_pending(unsigned char* numbers, std::size_t size);

    bool ok_ = false;
    bool installed_ = false;
};

}  // namespace console
