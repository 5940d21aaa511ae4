#include "console/keys/key_decoder.h"

#include <algorithm>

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

// Modifier bits as terminals count them: the parameter less one.
constexpr int shift_bit = 1;
constexpr int alt_bit = 2;
constexpr int ctrl_bit = 4;

constexpr Key plain(std::uint8_t scan_code) {
    return Key{scan_code, 0};
}

constexpr Key with_alt(Key key) {
    return Key{key.scan_code, 0};
}

// What the terminals send, as data: each table pairs what tells a key apart
// (a byte, the final byte of a sequence, or its number) with the key it means.
template <typename Meaning>
struct Sent {
    int code;
    Meaning meaning;
};

template <typename Meaning, std::size_t size>
std::optional<Meaning> look_up(const std::array<Sent<Meaning>, size>& table, int code) {
    const auto* found = std::find_if(table.begin(), table.end(), [code](const Sent<Meaning>& sent) {
        return sent.code == code;
    });
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->meaning;
}

// Bytes below 0x20 (and DEL) that are keys other than Ctrl with a letter.
constexpr std::array control_bytes = {
    Sent<Key>{0x00, Key{0x03, 0}},  // Ctrl+2
    Sent<Key>{0x08, Key{scan::backspace, character::backspace}},
    Sent<Key>{0x7F, Key{scan::backspace, character::backspace}},
    Sent<Key>{0x09, Key{scan::tab, 0x09}},
    Sent<Key>{0x0D, Key{scan::enter, character::enter}},
    Sent<Key>{esc, escape_key},
    Sent<Key>{0x1C, Key{0x2B, 0x1C}},  // Ctrl+backslash
    Sent<Key>{0x1D, Key{0x1B, 0x1D}},  // Ctrl+]
    Sent<Key>{0x1E, Key{0x07, 0x1E}},  // Ctrl+6
    Sent<Key>{0x1F, Key{0x0C, 0x1F}},  // Ctrl+-
};

// The cursor and editing keys by the letter that ends `CSI` and `SS3`
// sequences (the lower-case letters are rxvt's: Shift with the key after
// CSI, Ctrl with it after SS3).
constexpr std::array cursor_finals = {
    Sent<Key>{'A', plain(scan::up)},       Sent<Key>{'a', plain(scan::up)},
    Sent<Key>{'B', plain(scan::down)},     Sent<Key>{'b', plain(scan::down)},
    Sent<Key>{'C', plain(scan::right)},    Sent<Key>{'c', plain(scan::right)},
    Sent<Key>{'D', plain(scan::left)},     Sent<Key>{'d', plain(scan::left)},
    Sent<Key>{'H', plain(scan::home)},     Sent<Key>{'F', plain(scan::end)},
    Sent<Key>{'E', plain(scan::keypad_5)},  // keypad 5 without Num Lock
};

// Keys that only a `CSI` sequence's final byte names.
constexpr std::array csi_finals = {
    Sent<Key>{'Z', plain(scan::tab)},       // Shift+Tab
    Sent<Key>{'G', plain(scan::keypad_5)},  // the Linux console's keypad 5
};

// F1 to F4 by the final byte of `CSI 1 ; m P` and `SS3 P`; the Linux
// console's F1 to F5 by that of `CSI [ A`.
constexpr std::array function_finals = {
    Sent<int>{'P', 1},
    Sent<int>{'Q', 2},
    Sent<int>{'R', 3},
    Sent<int>{'S', 4},
};
constexpr std::array linux_function_finals = {
    Sent<int>{'A', 1}, Sent<int>{'B', 2}, Sent<int>{'C', 3}, Sent<int>{'D', 4}, Sent<int>{'E', 5},
};

// Editing keys by the number of a sequence ending in a tilde (and rxvt's
// `$`, `^` and `@` forms of them).
constexpr std::array numbered_keys = {
    Sent<Key>{1, plain(scan::home)},  // VT220 Find
    Sent<Key>{7, plain(scan::home)},  // rxvt
    Sent<Key>{2, plain(scan::insert)},  Sent<Key>{3, plain(scan::del)},
    Sent<Key>{4, plain(scan::end)},  // VT220 Select
    Sent<Key>{8, plain(scan::end)},  // rxvt
    Sent<Key>{5, plain(scan::page_up)}, Sent<Key>{6, plain(scan::page_down)},
};

// Function keys by the number of a sequence ending in a tilde.
struct FunctionKey {
    int number;  // F1 to F12
    int bits;    // modifiers that the number itself says are held
};
constexpr std::array numbered_function_keys = {
    Sent<FunctionKey>{11, {1, 0}},
    Sent<FunctionKey>{12, {2, 0}},
    Sent<FunctionKey>{13, {3, 0}},
    Sent<FunctionKey>{14, {4, 0}},
    Sent<FunctionKey>{15, {5, 0}},
    Sent<FunctionKey>{17, {6, 0}},
    Sent<FunctionKey>{18, {7, 0}},
    Sent<FunctionKey>{19, {8, 0}},
    Sent<FunctionKey>{20, {9, 0}},
    Sent<FunctionKey>{21, {10, 0}},
    Sent<FunctionKey>{23, {11, 0}},
    Sent<FunctionKey>{24, {12, 0}},
    // rxvt and the Linux console send Shift+F3 to Shift+F10 as F13 to F20.
    Sent<FunctionKey>{25, {3, shift_bit}},
    Sent<FunctionKey>{26, {4, shift_bit}},
    Sent<FunctionKey>{28, {5, shift_bit}},
    Sent<FunctionKey>{29, {6, shift_bit}},
    Sent<FunctionKey>{31, {7, shift_bit}},
    Sent<FunctionKey>{32, {8, shift_bit}},
    Sent<FunctionKey>{33, {9, shift_bit}},
    Sent<FunctionKey>{34, {10, shift_bit}},
};

// Keys without a printable character, by the character code that kitty's
// `CSI code u` and xterm's `CSI 27 ; modifiers ; code ~` name them with.
constexpr std::array character_codes = {
    Sent<Key>{27, escape_key},
    Sent<Key>{13, Key{scan::enter, character::enter}},
    Sent<Key>{9, Key{scan::tab, 0x09}},
    Sent<Key>{8, Key{scan::backspace, character::backspace}},
    Sent<Key>{127, Key{scan::backspace, character::backspace}},
};

// Keypad keys in application keypad mode, by the final byte of `SS3`: with
// Num Lock on, the PC reports the cursor key's scan code with the digit.
constexpr std::array keypad_finals = {
    Sent<Key>{'p', Key{scan::insert, '0'}},      Sent<Key>{'q', Key{scan::end, '1'}},
    Sent<Key>{'r', Key{scan::down, '2'}},        Sent<Key>{'s', Key{scan::page_down, '3'}},
    Sent<Key>{'t', Key{scan::left, '4'}},        Sent<Key>{'u', Key{scan::keypad_5, '5'}},
    Sent<Key>{'v', Key{scan::right, '6'}},       Sent<Key>{'w', Key{scan::home, '7'}},
    Sent<Key>{'x', Key{scan::up, '8'}},          Sent<Key>{'y', Key{scan::page_up, '9'}},
    Sent<Key>{'n', Key{scan::del, '.'}},         Sent<Key>{'M', Key{scan::enter, character::enter}},
    Sent<Key>{'k', Key{scan::keypad_plus, '+'}}, Sent<Key>{'m', Key{scan::keypad_minus, '-'}},
    Sent<Key>{'j', Key{scan::keypad_star, '*'}}, Sent<Key>{'o', Key{scan::slash, '/'}},
};

// The mouse buttons of an SGR report by the low bits of its first number,
// modifiers and motion taken out; the wheel's steps are buttons 4 and 5.
struct MouseMeaning {
    Mouse::Action action;
    Mouse::Button button;
};
constexpr std::array mouse_buttons = {
    Sent<MouseMeaning>{0, {Mouse::Action::press, Mouse::Button::left}},
    Sent<MouseMeaning>{1, {Mouse::Action::press, Mouse::Button::middle}},
    Sent<MouseMeaning>{2, {Mouse::Action::press, Mouse::Button::right}},
    Sent<MouseMeaning>{64, {Mouse::Action::wheel_up, Mouse::Button::none}},
    Sent<MouseMeaning>{65, {Mouse::Action::wheel_down, Mouse::Button::none}},
};
// The bits of that number besides the button.
constexpr int mouse_shift = 4;
constexpr int mouse_alt = 8;
constexpr int mouse_ctrl = 16;
constexpr int mouse_motion = 32;

// The key of one byte below 0x80 that starts no sequence, as the PC reports
// the key that sends it.
Key byte_key(std::uint8_t byte) {
    if (const auto key = look_up(control_bytes, byte)) {
        return *key;
    }
    if (byte < 0x20) {  // Ctrl with a letter
        return Key{printable_scan(static_cast<std::uint8_t>('a' + byte - 1)), byte};
    }
    return printable_key(byte);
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

std::optional<Key> numbered_key(int code, int bits) {
    if (const auto key = look_up(numbered_keys, code)) {
        return key;
    }
    if (const auto function = look_up(numbered_function_keys, code)) {
        return function_key(function->number, bits | function->bits);
    }
    return std::nullopt;
}

std::optional<Key> character_key(int code, int bits) {
    std::optional<Key> key = look_up(character_codes, code);
    if (code == 9 && (bits & shift_bit) != 0) {
        key = plain(scan::tab);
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
    if (!key && code >= 0x80 && !(code >= 0xE000 && code <= 0xF8FF) && code <= 0x10FFFF &&
        !(code >= 0xD800 && code <= 0xDFFF)) {
        key = Key{0, static_cast<char32_t>(code)};
    }
    if (key && (bits & alt_bit) != 0) {
        key = with_alt(*key);
    }
    return key;
}

}  // namespace

Key printable_key(std::uint8_t byte) {
    return Key{printable_scan(byte), byte};
}

DecodedInput KeyDecoder::feed(std::uint8_t byte) {
    DecodedInput keys;
    idle_ = Duration{0};
    step(byte, keys);
    return keys;
}

void KeyDecoder::step(std::uint8_t byte, DecodedInput& keys) {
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
                const auto number = look_up(linux_function_finals, byte);
                if (number && sequence_length_ == 0) {
                    push(keys, function_key(*number, prefix_bits()));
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

void KeyDecoder::ground(std::uint8_t byte, DecodedInput& keys) {
    if (byte == esc) {
        state_ = State::escape;
    } else if (byte < 0x80) {
        keys.push(byte_key(byte));
    } else {
        start_utf8(byte, false);
    }
}

void KeyDecoder::push(DecodedInput& keys, std::optional<Key> key) const {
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
    mouse_ = false;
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

void KeyDecoder::collect_utf8(std::uint8_t byte, DecodedInput& keys) {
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
    keys.push(Key{0, alt_ ? char32_t{0} : code_point_});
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

void KeyDecoder::collect_csi(std::uint8_t byte, DecodedInput& keys) {
    if (sequence_length_ == 0 && byte == '[') {
        state_ = State::csi_bracket;
        return;
    }
    ++sequence_length_;
    if (byte == 0x7F) {
        return;  // DEL inside a sequence is no part of it, and no key either
    }
    if (sequence_length_ == 1 && byte == '<') {
        mouse_ = true;
        return;
    }
    if (byte >= 0x30 && byte <= 0x3F) {
        add_parameter_byte(byte);
    } else if (byte == '$' && !foreign_ && !mouse_) {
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

void KeyDecoder::finish_csi(std::uint8_t final_byte, DecodedInput& keys) const {
    if (foreign_) {
        return;
    }
    if (mouse_) {
        finish_mouse(final_byte, keys);
        return;
    }
    if (const auto number = look_up(function_finals, final_byte)) {
        push(keys, function_key(*number, modifier_bits(1)));
        return;
    }
    switch (final_byte) {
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
            break;
    }
    if (const auto key = look_up(csi_finals, final_byte)) {
        push(keys, key);
        return;
    }
    push(keys, look_up(cursor_finals, final_byte));
}

void KeyDecoder::finish_mouse(std::uint8_t final_byte, DecodedInput& keys) const {
    const int code = parameter(0, -1);
    const int column = parameter(1, 0);
    const int row = parameter(2, 0);
    if ((final_byte != 'M' && final_byte != 'm') || parameter_count_ != 3 || code < 0 ||
        column < 1 || row < 1) {
        return;
    }
    const auto meaning =
        look_up(mouse_buttons, code & ~(mouse_shift | mouse_alt | mouse_ctrl | mouse_motion));
    if (!meaning) {
        return;  // a motion with no button held, or a button no command uses
    }
    Mouse mouse;
    mouse.action = meaning->action;
    mouse.button = meaning->button;
    if (final_byte == 'm') {
        mouse.action = Mouse::Action::release;
    } else if ((code & mouse_motion) != 0) {
        mouse.action = Mouse::Action::drag;
    }
    mouse.row = row - 1;
    mouse.column = column - 1;
    const auto bit = [code](int bit_in_report, std::uint8_t held) {
        return (code & bit_in_report) != 0 ? held : std::uint8_t{0};
    };
    mouse.modifiers = static_cast<std::uint8_t>(
        bit(mouse_shift, modifier::shift) | bit(mouse_alt, modifier::alt) |
        bit(mouse_ctrl, modifier::ctrl) | (alt_ ? modifier::alt : std::uint8_t{0}));
    if (mouse.action == Mouse::Action::release && mouse.button == Mouse::Button::none) {
        return;  // the wheel's steps have no release
    }
    keys.push(Event::of(mouse));
}

void KeyDecoder::collect_ss3(std::uint8_t byte, DecodedInput& keys) {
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

void KeyDecoder::finish_ss3(std::uint8_t final_byte, DecodedInput& keys) const {
    if (foreign_) {
        return;
    }
    if (const auto number = look_up(function_finals, final_byte)) {
        // Modified F1 to F4 came as `ESC O m P` from older xterms.
        const std::size_t last = parameter_count_ == 0 ? 0 : parameter_count_ - 1;
        push(keys, function_key(*number, modifier_bits(last)));
        return;
    }
    if (const auto key = look_up(cursor_finals, final_byte)) {
        push(keys, key);
        return;
    }
    push(keys, look_up(keypad_finals, final_byte));
}

DecodedInput KeyDecoder::elapse(Duration time) {
    DecodedInput keys;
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
