#pragma once

#include <cstdint>

// The bytes of the document's in-band markup: `~` and two hexadecimal digits
// set the colour, `~#` and a character mark a section, `~~` shows a tilde.
namespace document::markup {

inline constexpr std::uint8_t tilde = '~';
inline constexpr std::uint8_t number_sign = '#';

constexpr bool is_hex_digit(std::uint8_t byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F') ||
           (byte >= 'a' && byte <= 'f');
}

// The value of a hexadecimal digit of either case.
constexpr int hex_value(std::uint8_t digit) {
    return digit <= '9' ? digit - '0' : (digit | 0x20) - 'a' + 10;
}

}  // namespace document::markup
