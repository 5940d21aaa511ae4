#include "console/keys/key_decoder.h"

#include <algorithm>

#include "console/text/code_page_437.h"

namespace console {

namespace {

constexpr std::uint8_t esc = 0x1B;

// Scan codes of the printable ASCII characters on a US PC keyboard, from 0x20;
// both cases of a letter share one.
constexpr std::array<std::uint8_t, 95> printable_scan_codes = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28, 0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34,
    0x35,                                                        // space to /
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,  // 0 to 9
    0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, 0x03,                    // : to @
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // A to Z
    0x1A, 0x2B, 0x1B, 0x07, 0x0C, 0x29,                                // [ to `
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,  // a to z
    0x1A, 0x2B, 0x1B, 0x29,                                            // { to ~
};

std::uint8_t printable_scan(std::uint8_t byte) {
    return printable_scan_codes[static_cast<std::size_t>(byte - 0x20)];
}

bool is_letter(int code) {
    return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z');
}

// The key of one byte below 0x80 that starts no sequence, as the PC reports
// the key that sends it.
Key byte_key(std::uint8_t byte) {
    switch (byte) {
        case 0x00:
            return Key{0x03, 0};  // Ctrl+2
        case 0x08:
        case 0x7F:
            return Key{scan::backspace, character::backspace};
        case 0x09:
            return Key{scan::tab, 0x09};
        case 0x0D:
            return Key{scan::enter, character::enter};
        case esc:
            return escape_key;
        case 0x1C:
            return Key{0x2B, 0x1C};  // Ctrl+backslash
        case 0x1D:
            return Key{0x1B, 0x1D};  // Ctrl+]
        case 0x1E:
            return Key{0x07, 0x1E};  // Ctrl+6
        case 0x1F:
            return Key{0x0C, 0x1F};  // Ctrl+-
        default:
            break;
    }
    if (byte < 0x20) {  // Ctrl with a letter
        return Key{printable_scan(static_cast<std::uint8_t>('a' + byte - 1)), byte};
    }
    return printable_key(byte);
}

// Modifier bits as terminals count them: the parameter less one.
constexpr int shift_bit = 1;
constexpr int alt_bit = 2;
constexpr int ctrl_bit = 4;

Key with_alt(Key key) {
    return Key{key.scan_code, 0};
}

// F1 to F12 with their modifiers; the PC reports each held modifier as keys
// of their own, Alt before Ctrl before Shift.
Key function_key(int number, int bits) {
    const bool low = number <= 10;
    const int index = low ? number - 1 : number - 11;
    std::uint8_t base = low ? scan::f1 : scan::f11;
    if ((bits & alt_bit) != 0) {
        base = low ? scan::alt_f1 : scan::alt_f11;
    } else if ((bits & ctrl_bit) != 0) {
        base = low ? scan::ctrl_f1 : scan::ctrl_f11;
    } else if ((bits & shift_bit) != 0) {
        base = low ? scan::shift_f1 : scan::shift_f11;
    }
    return Key{static_cast<std::uint8_t>(base + index), 0};
}

Key plain(std::uint8_t scan_code) {
    return Key{scan_code, 0};
}

// The cursor and editing keys by the letter that ends their sequence.
std::optional<Key> cursor_key(std::uint8_t final_byte) {
    switch (final_byte) {
        case 'A':
        case 'a':  // rxvt: Shift+Up after CSI, Ctrl+Up after SS3
            return plain(scan::up);
        case 'B':
        case 'b':
            return plain(scan::down);
        case 'C':
        case 'c':
            return plain(scan::right);
        case 'D':
        case 'd':
            return plain(scan::left);
        case 'H':
            return plain(scan::home);
        case 'F':
            return plain(scan::end);
        case 'E':  // keypad 5 without Num Lock
            return plain(scan::keypad_5);
        default:
            return std::nullopt;
    }
}

// Keys numbered by the parameter of a sequence ending in a tilde (and
// rxvt's `$`, `^` and `@` forms of them).
std::optional<Key> numbered_key(int code, int bits) {
    switch (code) {
        case 1:  // VT220 Find
        case 7:  // rxvt
            return plain(scan::home);
        case 2:
            return plain(scan::insert);
        case 3:
            return plain(scan::del);
        case 4:  // VT220 Select
        case 8:  // rxvt
            return plain(scan::end);
        case 5:
            return plain(scan::page_up);
        case 6:
            return plain(scan::page_down);
        default:
            break;
    }
    if (code >= 11 && code <= 15) {
        return function_key(code - 10, bits);
    }
    if (code >= 17 && code <= 21) {
        return function_key(code - 11, bits);
    }
    if (code == 23 || code == 24) {
        return function_key(code - 12, bits);
    }
    // rxvt and the Linux console send Shift+F3 to Shift+F10 as F13 to F20.
    constexpr std::array<int, 8> shifted_codes = {25, 26, 28, 29, 31, 32, 33, 34};
    const auto* found = std::find(shifted_codes.begin(), shifted_codes.end(), code);
    if (found != shifted_codes.end()) {
        return function_key(static_cast<int>(found - shifted_codes.begin()) + 3, bits | shift_bit);
    }
    return std::nullopt;
}

// A key named by its character code with modifiers, as kitty's `CSI code u`
// and xterm's `CSI 27 ; modifiers ; code ~` send it.
std::optional<Key> character_key(int code, int bits) {
    const bool alt = (bits & alt_bit) != 0;
    std::optional<Key> key;
    switch (code) {
        case 27:
            key = escape_key;
            break;
        case 13:
            key = byte_key(0x0D);
            break;
        case 9:
            key = (bits & shift_bit) != 0 ? plain(scan::tab) : byte_key(0x09);
            break;
        case 8:
        case 127:
            key = byte_key(0x7F);
            break;
        default:
            break;
    }
    if (!key && code >= 0x20 && code < 0x7F) {
        auto character = static_cast<std::uint8_t>(code);
        if ((bits & ctrl_bit) != 0) {
            character = is_letter(code) ? static_cast<std::uint8_t>(code & 0x1F) : 0;
        } else if ((bits & shift_bit) != 0 && code >= 'a' && code <= 'z') {
            character = static_cast<std::uint8_t>(code - 'a' + 'A');
        }
        key = Key{printable_scan(static_cast<std::uint8_t>(code)), character};
    }
    // Private-use code points are kitty's names for keys without characters.
    if (!key && code >= 0x80 && !(code >= 0xE000 && code <= 0xF8FF) && code <= 0x10FFFF) {
        key = Key{0, code_page_437_byte(static_cast<char32_t>(code)).value_or(0)};
    }
    if (key && alt) {
        key = with_alt(*key);
    }
    return key;
}

// Keypad keys in application keypad mode: with Num Lock on, the PC reports
// the cursor key's scan code with the digit.
std::optional<Key> keypad_key(std::uint8_t final_byte) {
    constexpr std::array<std::uint8_t, 10> digit_scan_codes = {
        scan::insert,   scan::end,   scan::down, scan::page_down, scan::left,
        scan::keypad_5, scan::right, scan::home, scan::up,        scan::page_up,
    };
    if (final_byte >= 'p' && final_byte <= 'y') {
        const auto digit = static_cast<std::size_t>(final_byte - 'p');
        return Key{digit_scan_codes[digit], static_cast<std::uint8_t>('0' + digit)};
    }
    switch (final_byte) {
        case 'n':
            return Key{scan::del, '.'};
        case 'M':
            return Key{scan::enter, character::enter};
        case 'k':
            return Key{scan::keypad_plus, '+'};
        case 'm':
            return Key{scan::keypad_minus, '-'};
        case 'j':
            return Key{scan::keypad_star, '*'};
        case 'o':
            return Key{scan::slash, '/'};
        default:
            return std::nullopt;
    }
}

}  // namespace

Key printable_key(std::uint8_t byte) {
    return Key{printable_scan(byte), byte};
}

DecodedKeys KeyDecoder::feed(std::uint8_t byte) {
    DecodedKeys keys;
    idle_ = Duration{0};
    step(byte, keys);
    return keys;
}

void KeyDecoder::step(std::uint8_t byte, DecodedKeys& keys) {
    switch (state_) {
        case State::ground:
            ground(byte, keys);
            return;
        case State::escape:
            if (byte == '[' || byte == 'O') {
                start_sequence(byte == '[' ? State::csi : State::ss3, false);
            } else if (byte == esc) {
                state_ = State::escape_escape;
            } else if (byte < 0x80) {
                state_ = State::ground;
                keys.push(with_alt(byte_key(byte)));
            } else {
                state_ = State::ground;
                start_utf8(byte, true);
            }
            return;
        case State::escape_escape:
            if (byte == '[' || byte == 'O') {
                start_sequence(byte == '[' ? State::csi : State::ss3, true);
                return;
            }
            keys.push(with_alt(escape_key));
            state_ = State::ground;
            ground(byte, keys);
            return;
        case State::csi:
            collect_csi(byte, keys);
            return;
        case State::csi_bracket:
            if (byte >= 0x20 && byte <= 0x3F) {
                ++sequence_length_;  // no key sends these here: swallow up to the final byte
                return;
            }
            state_ = State::ground;
            if (byte >= 0x40 && byte <= 0x7E) {
                if (byte >= 'A' && byte <= 'E' && sequence_length_ == 0) {
                    push(keys, function_key(byte - 'A' + 1, prefix_bits()));
                }
                return;
            }
            ground(byte, keys);
            return;
        case State::ss3:
            collect_ss3(byte, keys);
            return;
        case State::utf8:
            collect_utf8(byte, keys);
            return;
    }
}

void KeyDecoder::ground(std::uint8_t byte, DecodedKeys& keys) {
    if (byte == esc) {
        state_ = State::escape;
    } else if (byte < 0x80) {
        keys.push(byte_key(byte));
    } else {
        start_utf8(byte, false);
    }
}

void KeyDecoder::push(DecodedKeys& keys, std::optional<Key> key) const {
    if (key) {
        keys.push(alt_ ? with_alt(*key) : *key);
    }
}

void KeyDecoder::start_sequence(State state, bool alt) {
    state_ = state;
    alt_ = alt;
    parameters_.fill(-1);
    parameter_count_ = 0;
    in_sub_parameter_ = false;
    foreign_ = false;
    sequence_length_ = 0;
}

void KeyDecoder::start_utf8(std::uint8_t byte, bool alt) {
    alt_ = alt;
    if (byte >= 0xC2 && byte <= 0xDF) {
        continuation_left_ = 1;
        code_point_ = byte & 0x1Fu;
        smallest_ = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        continuation_left_ = 2;
        code_point_ = byte & 0x0Fu;
        smallest_ = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        continuation_left_ = 3;
        code_point_ = byte & 0x07u;
        smallest_ = 0x10000;
    } else {
        return;  // no lead byte: dropped
    }
    state_ = State::utf8;
}

void KeyDecoder::collect_utf8(std::uint8_t byte, DecodedKeys& keys) {
    if (byte < 0x80 || byte > 0xBF) {
        // The character broke off: what came of it is dropped.
        state_ = State::ground;
        ground(byte, keys);
        return;
    }
    code_point_ = (code_point_ << 6) | (byte & 0x3Fu);
    if (--continuation_left_ > 0) {
        return;
    }
    state_ = State::ground;
    // Overlong forms, surrogates and code points past Unicode are no
    // characters: dropped like any other broken input.
    if (code_point_ < smallest_ || code_point_ > 0x10FFFF ||
        (code_point_ >= 0xD800 && code_point_ <= 0xDFFF)) {
        return;
    }
    const std::uint8_t character = code_page_437_byte(code_point_).value_or(0);
    keys.push(Key{0, alt_ ? std::uint8_t{0} : character});
}

void KeyDecoder::add_parameter_byte(std::uint8_t byte) {
    if (parameter_count_ == 0) {
        parameter_count_ = 1;
    }
    if (byte == ';') {
        ++parameter_count_;
        in_sub_parameter_ = false;
    } else if (byte == ':') {
        in_sub_parameter_ = true;  // kitty's alternate keys and event types
    } else if (byte >= '0' && byte <= '9') {
        const std::size_t index = parameter_count_ - 1;
        if (!in_sub_parameter_ && index < max_parameters) {
            int& value = parameters_[index];
            value = std::min(std::max(value, 0) * 10 + (byte - '0'), 0xFFFFF);
        }
    } else {
        foreign_ = true;  // a private marker: a report, not a key
    }
}

int KeyDecoder::parameter(std::size_t index, int absent) const {
    if (index >= parameter_count_ || index >= max_parameters || parameters_[index] < 0) {
        return absent;
    }
    return parameters_[index];
}

// The modifier parameter of `CSI 1 ; m X` and `CSI n ; m ~`, as bits.
// An extra ESC before the sequence counts as Alt held.
int KeyDecoder::modifier_bits(std::size_t index) const {
    const int modifier = parameter(index, 1);
    return (modifier > 1 ? modifier - 1 : 0) | prefix_bits();
}

int KeyDecoder::prefix_bits() const {
    return alt_ ? alt_bit : 0;
}

void KeyDecoder::collect_csi(std::uint8_t byte, DecodedKeys& keys) {
    if (sequence_length_ == 0 && byte == '[') {
        state_ = State::csi_bracket;
        return;
    }
    ++sequence_length_;
    if (byte == 0x7F) {
        return;  // DEL inside a sequence is no part of it, and no key either
    }
    if (byte >= 0x30 && byte <= 0x3F) {
        add_parameter_byte(byte);
    } else if (byte == '$' && !foreign_) {
        state_ = State::ground;  // rxvt's shifted keys end in `$`
        finish_csi(byte, keys);
    } else if (byte >= 0x20 && byte <= 0x2F) {
        foreign_ = true;  // intermediates: no key sends them
    } else if (byte >= 0x40 && byte <= 0x7E) {
        state_ = State::ground;
        finish_csi(byte, keys);
    } else {
        // A control byte or non-ASCII inside a sequence: the sequence broke
        // off, and what came of it is dropped.
        state_ = State::ground;
        ground(byte, keys);
    }
}

void KeyDecoder::finish_csi(std::uint8_t final_byte, DecodedKeys& keys) const {
    if (foreign_) {
        return;
    }
    switch (final_byte) {
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            push(keys, function_key(final_byte - 'P' + 1, modifier_bits(1)));
            return;
        case 'Z':
            push(keys, plain(scan::tab));  // Shift+Tab
            return;
        case 'G':  // the Linux console's keypad 5
            push(keys, plain(scan::keypad_5));
            return;
        case '~': {
            const int code = parameter(0, 0);
            if (code == 27) {  // xterm's modifyOtherKeys
                push(keys, character_key(parameter(2, 0), modifier_bits(1)));
            } else {
                push(keys, numbered_key(code, modifier_bits(1)));
            }
            return;
        }
        case '$':
            push(keys, numbered_key(parameter(0, 0), shift_bit | prefix_bits()));
            return;
        case '^':
            push(keys, numbered_key(parameter(0, 0), ctrl_bit | prefix_bits()));
            return;
        case '@':
            push(keys, numbered_key(parameter(0, 0), ctrl_bit | shift_bit | prefix_bits()));
            return;
        case 'u':
            push(keys, character_key(parameter(0, 0), modifier_bits(1)));
            return;
        default:
            push(keys, cursor_key(final_byte));
            return;
    }
}

void KeyDecoder::collect_ss3(std::uint8_t byte, DecodedKeys& keys) {
    ++sequence_length_;
    if (byte == 0x7F) {
        return;  // DEL inside a sequence is no part of it, and no key either
    }
    if (byte >= 0x30 && byte <= 0x3F) {
        add_parameter_byte(byte);
        return;
    }
    state_ = State::ground;
    if (byte >= 0x40 && byte <= 0x7E) {
        finish_ss3(byte, keys);
        return;
    }
    ground(byte, keys);
}

void KeyDecoder::finish_ss3(std::uint8_t final_byte, DecodedKeys& keys) const {
    if (foreign_) {
        return;
    }
    if (final_byte >= 'P' && final_byte <= 'S') {
        // Modified F1 to F4 came as `ESC O m P` from older xterms.
        const std::size_t last = parameter_count_ == 0 ? 0 : parameter_count_ - 1;
        push(keys, function_key(final_byte - 'P' + 1, modifier_bits(last)));
        return;
    }
    if (const auto key = cursor_key(final_byte)) {
        push(keys, key);
        return;
    }
    push(keys, keypad_key(final_byte));
}

DecodedKeys KeyDecoder::elapse(Duration time) {
    DecodedKeys keys;
    if (!waiting()) {
        return keys;
    }
    idle_ += time;
    if (idle_ < limit()) {
        return keys;
    }
    idle_ = Duration{0};
    const State state = state_;
    state_ = State::ground;
    switch (state) {
        case State::escape:
            keys.push(escape_key);
            break;
        case State::escape_escape:
            keys.push(with_alt(escape_key));
            break;
        case State::csi:
        case State::ss3:
            // Only the introducer came: that was Alt with `[` or `O`. Anything
            // longer is a sequence that never finished, and is dropped.
            if (sequence_length_ == 0) {
                keys.push(with_alt(byte_key(state == State::csi ? '[' : 'O')));
            }
            break;
        case State::csi_bracket:
        case State::utf8:
        case State::ground:
            break;
    }
    return keys;
}

KeyDecoder::Duration KeyDecoder::limit() const {
    return state_ == State::escape || state_ == State::escape_escape ? escape_wait : sequence_wait;
}

std::optional<KeyDecoder::Duration> KeyDecoder::wait_left() const {
    if (!waiting()) {
        return std::nullopt;
    }
    return std::max(limit() - idle_, Duration{0});
}

}  // namespace console
