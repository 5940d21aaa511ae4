#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/keys/event.h"
#include "console/keys/key.h"

namespace console {

// The keys and mouse reports that one step of the decoder completed: never
// more than two (an Alt+Escape cut short by the byte after it, and that
// byte's own key).
class DecodedInput {
public:
    void push(Event event) {
        if (size_ < events_.size()) {
            events_[size_++] = event;
        }
    }
    void push(Key key) { push(Event::of(key)); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Event& operator[](std::size_t index) const { return events_[index]; }
    const Event* begin() const { return events_.data(); }
    const Event* end() const { return events_.data() + size_; }

private:
    std::array<Event, 2> events_{};
    std::size_t size_ = 0;
};

// The key of a printable ASCII character (0x20 to 0x7E) on a US PC keyboard:
// that key's scan code, both cases of a letter sharing one, and the character.
Key printable_key(std::uint8_t byte);

// Turns the bytes a terminal sends into keys as the PC keyboard reports them,
// and into the mouse reports of the terminal's SGR mouse mode (1006):
// `CSI < b ; x ; y M` for a press, a drag or a wheel step, `... m` for a
// release.
//
// A pure state machine: it is fed bytes and the time that passed, and touches
// no file descriptor. Between bytes it may be waiting for the rest of an
// escape sequence or of a UTF-8 character (`waiting()`); `wait_left()` says
// how long it still waits before it decides with what it has.
class KeyDecoder {
public:
    using Duration = std::chrono::milliseconds;

    // A lone ESC is Escape after this: long enough for the rest of a key's
    // sequence that a slow link sent a little later (a false Escape ends the
    // program, and what follows it lands in the shell), short enough that
    // Escape itself still feels prompt.
    static constexpr Duration escape_wait{100};
    // Once `ESC [`, `ESC O` or a UTF-8 lead byte came, the rest is waited for
    // this long, so that a sequence split by a slow link stays whole.
    static constexpr Duration sequence_wait{1000};

    // One byte of input, arriving now.
    DecodedInput feed(std::uint8_t byte);
    // `time` passed without input since the last byte or the last call.
    DecodedInput elapse(Duration time);

    bool waiting() const { return state_ != State::ground; }
    // Time until a pending input is decided; nothing when nothing is pending.
    std::optional<Duration> wait_left() const;

private:
    enum class State {
        ground,
        escape,         // ESC
        escape_escape,  // ESC ESC: Alt with an escape sequence, or Alt+Escape
        csi,            // ESC [ (after ESC or ESC ESC)
        csi_bracket,    // ESC [ [: the Linux console's F1 to F5
        ss3,            // ESC O
        utf8,           // inside a multi-byte character
    };

    static constexpr std::size_t max_parameters = 4;

    void step(std::uint8_t byte, DecodedInput& keys);
    void ground(std::uint8_t byte, DecodedInput& keys);
    void push(DecodedInput& keys, std::optional<Key> key) const;
    void start_sequence(State state, bool alt);
    void start_utf8(std::uint8_t byte, bool alt);
    void collect_csi(std::uint8_t byte, DecodedInput& keys);
    void collect_ss3(std::uint8_t byte, DecodedInput& keys);
    void collect_utf8(std::uint8_t byte, DecodedInput& keys);
    void add_parameter_byte(std::uint8_t byte);
    void finish_csi(std::uint8_t final_byte, DecodedInput& keys) const;
    void finish_mouse(std::uint8_t final_byte, DecodedInput& keys) const;
    void finish_ss3(std::uint8_t final_byte, DecodedInput& keys) const;
    int parameter(std::size_t index, int absent) const;
    int modifier_bits(std::size_t index) const;
    int prefix_bits() const;
    Duration limit() const;

    State state_ = State::ground;
    Duration idle_{0};
    bool alt_ = false;  // the sequence came after an extra ESC

    // The sequence being collected: numeric parameters, and whether anything
    // in it makes it one that no key sends.
    std::array<int, max_parameters> parameters_{};
    std::size_t parameter_count_ = 0;
    bool in_sub_parameter_ = false;
    bool foreign_ = false;
    bool mouse_ = false;  // `CSI <`: a mouse report
    std::size_t sequence_length_ = 0;

    char32_t code_point_ = 0;
    char32_t smallest_ = 0;  // the least code point that needs this many bytes
    int continuation_left_ = 0;
};

}  // namespace console
