#pragma once

#include <cstdint>

namespace console {

// Key names: the key as the PC keyboard reports it, and the scan codes and
// character codes that the programs and the key decoder name.

// A key as the PC keyboard reports it: the key's scan code, and the Unicode
// character it types (0 for keys without one). A character that no key of
// the PC keyboard has (a letter of another script, a sign, an emoji) comes
// with scan code 0, so that whatever the terminal sends can be typed.
struct Key {
    std::uint8_t scan_code = 0;
    char32_t character = 0;

    friend bool operator==(const Key&, const Key&) = default;
};

namespace scan {
inline constexpr std::uint8_t escape = 0x01;
inline constexpr std::uint8_t backspace = 0x0E;
inline constexpr std::uint8_t tab = 0x0F;
inline constexpr std::uint8_t enter = 0x1C;
inline constexpr std::uint8_t r = 0x13;
inline constexpr std::uint8_t t = 0x14;
inline constexpr std::uint8_t f = 0x21;
inline constexpr std::uint8_t c = 0x2E;
inline constexpr std::uint8_t n = 0x31;
inline constexpr std::uint8_t x = 0x2D;
inline constexpr std::uint8_t e = 0x12;
inline constexpr std::uint8_t a = 0x1E;
inline constexpr std::uint8_t s = 0x1F;
inline constexpr std::uint8_t d = 0x20;
inline constexpr std::uint8_t f1 = 0x3B;
inline constexpr std::uint8_t f2 = 0x3C;
inline constexpr std::uint8_t f3 = 0x3D;
inline constexpr std::uint8_t f4 = 0x3E;
inline constexpr std::uint8_t f5 = 0x3F;
inline constexpr std::uint8_t f6 = 0x40;
inline constexpr std::uint8_t f7 = 0x41;
inline constexpr std::uint8_t f8 = 0x42;
inline constexpr std::uint8_t f9 = 0x43;
inline constexpr std::uint8_t f10 = 0x44;
inline constexpr std::uint8_t home = 0x47;
inline constexpr std::uint8_t up = 0x48;
inline constexpr std::uint8_t page_up = 0x49;
inline constexpr std::uint8_t left = 0x4B;
inline constexpr std::uint8_t right = 0x4D;
inline constexpr std::uint8_t end = 0x4F;
inline constexpr std::uint8_t down = 0x50;
inline constexpr std::uint8_t page_down = 0x51;
inline constexpr std::uint8_t insert = 0x52;
inline constexpr std::uint8_t del = 0x53;
inline constexpr std::uint8_t shift_f1 = 0x54;
// Keys that no command uses but that a PC keyboard still reports with codes
// of their own.
inline constexpr std::uint8_t keypad_5 = 0x4C;
inline constexpr std::uint8_t keypad_minus = 0x4A;
inline constexpr std::uint8_t keypad_plus = 0x4E;
inline constexpr std::uint8_t keypad_star = 0x37;
inline constexpr std::uint8_t slash = 0x35;
inline constexpr std::uint8_t ctrl_f1 = 0x5E;
inline constexpr std::uint8_t alt_f1 = 0x68;
inline constexpr std::uint8_t f11 = 0x85;
inline constexpr std::uint8_t f12 = 0x86;
inline constexpr std::uint8_t shift_f11 = 0x87;
inline constexpr std::uint8_t ctrl_f11 = 0x89;
inline constexpr std::uint8_t alt_f11 = 0x8B;
}  // namespace scan

namespace character {
inline constexpr std::uint8_t backspace = 0x08;
inline constexpr std::uint8_t tab = 0x09;
inline constexpr std::uint8_t enter = 0x0D;
inline constexpr std::uint8_t escape = 0x1B;
}  // namespace character

inline constexpr Key escape_key{scan::escape, character::escape};

}  // namespace console
